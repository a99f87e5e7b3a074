/*
 * Packs the text, its style and the given pose into one label for the batch. Font size, outline
 * width and shadow offset are multiplied by the pose's scale, and empty text adds nothing.
 */
#include "platform/ui/Text.h"

#include <cmath>

namespace platform::ui {

void Text::Draw(UiBatch& batch, const GraphicPose& pose) const {
  if (text.empty()) return;
  Color tinted = color * pose.tint;
  UiText label;
  label.text = text;
  label.center = pose.center;
  label.size = pose.size;
  label.fontSize = fontSize * pose.scale;
  label.bold = bold;
  label.color = tinted;
  label.align = alignment;
  label.verticalAlign = verticalAlignment;
  label.rotation = pose.rotation;
  // A label fading out takes its outline and shadow with it.
  label.outlineWidth = outlineWidth * pose.scale;
  label.outlineColor = outlineColor;
  // A tinted alpha of 0.5 turns an outline alpha of 0.8 into 0.4.
  label.outlineColor.a *= tinted.a;
  label.shadowOffset = shadowOffset * pose.scale;
  label.shadowColor = shadowColor;
  label.shadowColor.a *= tinted.a;
  batch.Text(label);
}

}  // namespace platform::ui
