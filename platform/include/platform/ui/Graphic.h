// What an interface element draws: the base of Image and Text.
//
// A graphic is drawn in the rectangle of the UiRect on its object (one is added when the object has
// none). Its colour multiplies the sprite or the glyphs; GetColor/SetColor make colour and alpha
// tweens (ImageTweens::Fade, Tint) work on any graphic. A graphic that is a raycast target takes the
// pointers that land on its rectangle, and covers the elements drawn before it. When its object has
// no pointer handler of its own, the notifications go on to the nearest ancestor that has one (a
// press on a button's icon presses the button).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/input/PointerHandler.h"
#include "platform/input/PointerTarget.h"

namespace platform {
class UiBatch;
}

namespace platform::ui {

class UiRect;

struct GraphicPose {
  Vec2 center{0.0f};      // screen pixels
  Vec2 size{0.0f};        // screen pixels, after scale
  float rotation = 0.0f;  // degrees, counter-clockwise
  float scale = 1.0f;     // screen pixels per unit of the element (for font sizes and borders)
  Color tint{1.0f};       // multiplied into the colour (a disabled button's tint)
};

class Graphic : public Component, public PointerHandler {
 public:
  Color color{1.0f};
  bool raycastTarget = true;

  Color GetColor() const { return color; }
  void SetColor(Color value) { color = value; }

  UiRect& Rect();
  // Adds what this graphic shows to the batch at the given pose.
  virtual void Draw(UiBatch& batch, const GraphicPose& pose) const = 0;

  void OnPointerDown(const PointerEventData& data) override { Relay(PointerNotification::Down, data); }
  void OnPointerUp(const PointerEventData& data) override { Relay(PointerNotification::Up, data); }
  void OnBeginDrag(const PointerEventData& data) override { Relay(PointerNotification::BeginDrag, data); }
  void OnDrag(const PointerEventData& data) override { Relay(PointerNotification::Drag, data); }
  void OnEndDrag(const PointerEventData& data) override { Relay(PointerNotification::EndDrag, data); }

 protected:
  void Awake() override;

 private:
  void Relay(PointerNotification kind, const PointerEventData& data);
};

}  // namespace platform::ui
