/*
 * Turns an image's fields and the given pose into one batch entry: a nine-slice panel if sliced,
 * otherwise a quad that can be partly filled. Fill settings have no effect on a sliced image.
 */
#include "platform/ui/Image.h"

#include <algorithm>

namespace platform::ui {

void Image::SetFillAmount(float amount) {
  fillAmount = std::clamp(amount, 0.0f, 1.0f);
}

void Image::Draw(UiBatch& batch, const GraphicPose& pose) const {
  Color tinted = color * pose.tint;
  if (sliced) {
    UiNineSlice panel;
    panel.center = pose.center;
    panel.size = pose.size;
    panel.rotation = pose.rotation;
    panel.color = tinted;
    panel.sprite = sprite.empty() ? std::string("rounded") : sprite;
    panel.border = sliceBorder;
    panel.borderScale = borderScale * pose.scale;
    batch.NineSlice(panel);
    return;
  }
  UiQuad quad;
  quad.center = pose.center;
  quad.size = pose.size;
  quad.rotation = pose.rotation;
  quad.color = tinted;
  quad.sprite = sprite;
  quad.fillMethod = fillMethod;
  // Clamped again because fillAmount can also be set directly, past SetFillAmount.
  quad.fillAmount = std::clamp(fillAmount, 0.0f, 1.0f);
  quad.fillFromEnd = fillFromEnd;
  batch.Quad(quad);
}

}  // namespace platform::ui
