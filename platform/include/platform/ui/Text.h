// An interface text label, drawn in the element's rectangle with the font of the renderer. The font
// size is in element units (reference pixels), so a label scales with the canvas and the element.
#pragma once

#include <string>

#include "platform/render/UiBatch.h"
#include "platform/ui/Graphic.h"

namespace platform::ui {

class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }  // labels let pointers through to what they sit on

  std::string text;
  float fontSize = 40.0f;
  bool bold = false;
  TextAlign alignment = TextAlign::Center;
  TextVerticalAlign verticalAlignment = TextVerticalAlign::Middle;
  float outlineWidth = 0.0f;  // element units; 0 = none
  Color outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
  Vec2 shadowOffset{0.0f};  // element units; zero = none
  Color shadowColor{0.0f, 0.0f, 0.0f, 0.5f};

  const std::string& GetText() const { return text; }
  void SetText(std::string value) { text = std::move(value); }

  void Draw(UiBatch& batch, const GraphicPose& pose) const override;
};

}  // namespace platform::ui
