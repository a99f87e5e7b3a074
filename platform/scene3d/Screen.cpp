/*
 * Holds one process-wide record of the window size, DPI scale and render scale, and derives the
 * render size from it on each call. Width and height are kept at 1 or more, so the aspect ratio
 * and SetResolution can divide by them.
 */
#include "platform/scene3d/Screen.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

struct ScreenState {
  int width = Screen::kDefaultWidth;
  int height = Screen::kDefaultHeight;
  float dpiScale = 1.0f;
  float renderScale = 1.0f;
};

ScreenState& State() {
  static ScreenState state;
  return state;
}

int Scaled(int size, float scale) {
  // Rounds to the nearest pixel, so 1281 at scale 0.5 gives 641, and never returns an empty size.
  return std::max(1, static_cast<int>(std::lround(size * scale)));
}

}  // namespace

int Screen::Width() {
  return State().width;
}
int Screen::Height() {
  return State().height;
}
float Screen::Aspect() {
  return static_cast<float>(State().width) / static_cast<float>(State().height);
}

void Screen::SetSize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  ScreenState& state = State();
  if (state.width == width && state.height == height) return;
  state.width = width;
  state.height = height;
  // The new size is stored first, so a listener that reads Width or Height sees the values it was
  // passed.
  SizeChanged().Invoke(width, height);
}

float Screen::DpiScale() {
  return State().dpiScale;
}
void Screen::SetDpiScale(float scale) {
  State().dpiScale = scale > 0.0f ? scale : 1.0f;
}

float Screen::RenderScale() {
  return State().renderScale;
}

void Screen::SetRenderScale(float scale) {
  // std::clamp would let NaN through, so non-finite values are replaced beforehand.
  if (!std::isfinite(scale)) scale = 1.0f;
  State().renderScale = std::clamp(scale, kMinimumRenderScale, 1.0f);
}

int Screen::RenderWidth() {
  return Scaled(State().width, State().renderScale);
}
int Screen::RenderHeight() {
  return Scaled(State().height, State().renderScale);
}

void Screen::SetResolution(int width, int height) {
  const float byWidth = static_cast<float>(width) / static_cast<float>(State().width);
  const float byHeight = static_cast<float>(height) / static_cast<float>(State().height);
  // The smaller ratio keeps the window's aspect: asking for 960x1080 in a 1920x1080 window gives
  // scale 0.5, subject to the minimum.
  SetRenderScale(std::min(byWidth, byHeight));
}

Event<int, int>& Screen::SizeChanged() {
  static Event<int, int> event;
  return event;
}

void Screen::Reset() {
  State() = ScreenState{};
}

}  // namespace platform
