/*
 * Records where a moving object has been as a list of timed points, oldest first, and keeps a
 * process-wide list of the enabled trails. LateUpdate drops expired points even when emission is
 * off, so an existing trail still fades out.
 */
#include "platform/scene3d/TrailRenderer.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/time/Time.h"

namespace platform {
namespace {

std::vector<TrailRenderer*>& Registry() {
  static std::vector<TrailRenderer*> trails;
  return trails;
}

}  // namespace

const std::vector<TrailRenderer*>& TrailRenderer::AllEnabled() {
  return Registry();
}

void TrailRenderer::OnEnable() {
  Registry().push_back(this);
  // A trail switched on after a jump must not draw a streak from where it was switched off.
  _points.clear();
}

void TrailRenderer::OnDisable() {
  std::erase(Registry(), this);
}

float TrailRenderer::AgeFraction(const Point& point) const {
  // Treats a trail without duration as fully aged and avoids dividing by zero.
  if (time <= 0.0f) return 1.0f;
  return std::clamp(static_cast<float>((Time::ScaledTime() - point.laidAt) / time), 0.0f, 1.0f);
}

void TrailRenderer::LateUpdate() {
  const double now = Time::ScaledTime();
  std::erase_if(_points, [&](const Point& point) { return now - point.laidAt >= time; });
  if (!emitting) return;
  const Vec3 position = GetTransform().Position();
  // The empty test must come first, since back() needs a point.
  if (_points.empty() || glm::distance(_points.back().position, position) >= minVertexDistance) {
    _points.push_back({position, now});
  }
}

}  // namespace platform
