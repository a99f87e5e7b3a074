// The game's screen: the picture the player sees, measured in pixels.
//
// Screen coordinates have their origin at the bottom-left corner of the picture, x to the right and
// y up, in the picture's pixels. Pointer positions, the camera's screen conversions and interface
// quads all use them. The window keeps the picture's size up to date (the letterboxed part of its
// drawable area); headless runs keep the default portrait 540 x 960.
//
// The render scale draws the scene into a smaller target that is scaled up to the picture; it does
// not change screen coordinates, so input and layout stay put when the quality level moves.
#pragma once

#include "platform/core/Event.h"

namespace platform {

class Screen {
 public:
  static constexpr int kDefaultWidth = 540;
  static constexpr int kDefaultHeight = 960;
  static constexpr float kMinimumRenderScale = 0.25f;

  static int Width();
  static int Height();
  static float Aspect();  // width / height
  // Set by the window when its picture changes size; sizes below 1 count as 1.
  static void SetSize(int width, int height);

  // Display density relative to 96 dpi (2 on a typical high-DPI screen).
  static float DpiScale();
  static void SetDpiScale(float scale);

  // Scene render scale in [kMinimumRenderScale, 1]; values outside are clamped.
  static float RenderScale();
  static void SetRenderScale(float scale);
  // The scene target's size: the picture's size times the render scale, at least 1 x 1.
  static int RenderWidth();
  static int RenderHeight();
  // Asks for a scene resolution of width x height (the quality tune's "resolution"): the render scale
  // becomes the smaller of width / Width() and height / Height(), clamped as above.
  static void SetResolution(int width, int height);

  // Fired with (width, height) after SetSize changed the size.
  static Event<int, int>& SizeChanged();

  static void Reset();  // defaults (tests); subscriptions stay
};

}  // namespace platform
