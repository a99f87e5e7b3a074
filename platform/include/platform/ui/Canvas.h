// The root of an interface: scales the reference layout to the screen.
//
// A canvas sits on a root object (a canvas inside another canvas is not drawn by the outer one). Its
// rectangle covers the whole screen (the letterboxed picture), in reference units: with matchWidthOrHeight 0
// the reference width fills the screen width, with 1 the reference height fills the screen height, and values
// between blend the two (geometric mean weighting). The layout pass puts the canvas's pivot (its centre) at
// the screen's centre and scales it by ScaleFactor(), so its descendants' world positions are screen pixels.
//
// Canvases are drawn by sortOrder (lower first, so higher is on top; equal orders in the order they
// were enabled); within a canvas the elements are drawn in hierarchy order (parents before children,
// earlier siblings first), which is also the order in which they take pointers (the last drawn first).
#pragma once

#include "platform/core/Math.h"
#include "platform/ui/UiRect.h"

namespace platform::ui {

class Canvas : public UiRect {
 public:
  static constexpr float kReferenceWidth = 1080.0f;
  static constexpr float kReferenceHeight = 1920.0f;

  int sortOrder = 0;
  Vec2 referenceResolution{kReferenceWidth, kReferenceHeight};
  float matchWidthOrHeight = 0.0f;  // 0 width, 1 height

  // Screen pixels per reference unit for the current screen size.
  float ScaleFactor() const;
  // The canvas's rectangle size in reference units (the screen divided by the scale factor).
  Vec2 CanvasSize() const;

  // Screen pixels to reference units relative to the canvas's centre, and back.
  Vec2 ScreenToCanvas(Vec2 screenPoint) const;
  Vec2 CanvasToScreen(Vec2 canvasPoint) const;

  // Puts the canvas's own transform and rectangle in place for the current screen.
  void LayoutCanvas();

  long EnableSerial() const { return _enableSerial; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  long _enableSerial = 0;
};

}  // namespace platform::ui
