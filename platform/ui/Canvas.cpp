/*
 * Sizes and places a canvas so that its centre is the screen's centre and one factor turns its
 * units into pixels. The conversions here divide or multiply by ScaleFactor, which is computed
 * afresh from the current screen size.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Transform.h"
#include "platform/scene3d/Screen.h"
#include "platform/ui/UiSystem.h"

namespace platform::ui {

namespace {
long nextEnableSerial = 0;
}

float Canvas::ScaleFactor() const {
  // At least 1 per axis, so a zero reference cannot cause a division by zero.
  Vec2 reference = glm::max(referenceResolution, Vec2(1.0f));
  float byWidth = static_cast<float>(Screen::Width()) / reference.x;
  float byHeight = static_cast<float>(Screen::Height()) / reference.y;
  float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // Blended in log space, so halfway between a 2x and a 0.5x fit is 1x.
  return std::exp2(std::lerp(std::log2(byWidth), std::log2(byHeight), match));
}

Vec2 Canvas::CanvasSize() const {
  return Vec2(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())) / ScaleFactor();
}

Vec2 Canvas::ScreenToCanvas(Vec2 screenPoint) const {
  Vec2 center(Screen::Width() * 0.5f, Screen::Height() * 0.5f);
  return (screenPoint - center) / ScaleFactor();
}

Vec2 Canvas::CanvasToScreen(Vec2 canvasPoint) const {
  Vec2 center(Screen::Width() * 0.5f, Screen::Height() * 0.5f);
  return center + canvasPoint * ScaleFactor();
}

// Canvas units become pixels through the transform's scale: at scale 2 a 1920-pixel screen gives a
// canvas 960 units wide.
void Canvas::LayoutCanvas() {
  pivot = Vec2(0.5f);
  SetLaidOutSize(CanvasSize());
  float scale = ScaleFactor();
  Transform& transform = GetTransform();
  transform.SetLocalPosition({Screen::Width() * 0.5f, Screen::Height() * 0.5f, 0.0f});
  transform.SetLocalScale({scale, scale, 1.0f});
}

void Canvas::OnEnable() {
  // Rises at each enabling, so a canvas enabled again gets a later number.
  _enableSerial = ++nextEnableSerial;
  UiRect::OnEnable();
  UiSystem::RegisterCanvas(*this);
}

void Canvas::OnDisable() {
  UiSystem::UnregisterCanvas(*this);
}

}  // namespace platform::ui
