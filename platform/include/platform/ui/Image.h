// An interface image: a sprite of the SpriteLibrary (empty: a plain patch of colour) stretched over the
// element's rectangle, or drawn as a nine-slice panel, or partly drawn by a fill amount.
#pragma once

#include <string>

#include "platform/render/UiBatch.h"
#include "platform/ui/Graphic.h"

namespace platform::ui {

class Image : public Graphic {
 public:
  std::string sprite;
  // Filled: None draws the whole sprite; Horizontal, Vertical and Radial360 draw the fillAmount part.
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1.0f;  // 0..1
  bool fillFromEnd = false;
  // Sliced: the sprite's borders (left, bottom, right, top, in its pixels) keep their size.
  bool sliced = false;
  Vec4 sliceBorder{16.0f, 16.0f, 16.0f, 16.0f};
  float borderScale = 1.0f;  // element units per sprite pixel in the border

  const std::string& Sprite() const { return sprite; }
  void SetSprite(std::string name) { sprite = std::move(name); }

  float FillAmount() const { return fillAmount; }
  void SetFillAmount(float amount);  // clamped to 0..1

  void Draw(UiBatch& batch, const GraphicPose& pose) const override;
};

}  // namespace platform::ui
