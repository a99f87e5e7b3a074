/*
 * Picks how detailed a mesh to draw from its size in pixels on screen, and holds on to the last
 * choice near a threshold so that it does not flicker. BeginFrame sets the camera and picture
 * height; the queries then project a size, choose, and remember the choice per renderer; EndFrame
 * forgets renderers that were not asked about. Outside that pair there is no camera, and sizes
 * count as infinite.
 */
#include "platform/render/DetailTier.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/constants.hpp>

#include "platform/core/GameObject.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/MeshRenderer.h"

namespace platform {
namespace {

constexpr int kCoarsest = Mesh::kDetailTiers - 1;

// Each threshold the size falls below moves one tier coarser, so kFrom must run from large to
// small.
int RawTier(float pixels) {
  int tier = 0;
  while (tier < kCoarsest && pixels < DetailTier::kFrom[static_cast<size_t>(tier)]) ++tier;
  return tier;
}

}  // namespace

int DetailTier::Choose(float pixels, int previous) {
  const int raw = RawTier(pixels);
  if (previous < 0 || previous > kCoarsest || raw == previous) return raw;
  // The previous tier's range, widened on both sides by the hysteresis.
  const float low =
      previous == kCoarsest ? 0.0f : kFrom[static_cast<size_t>(previous)] * (1.0f - kHysteresis);
  // If kFrom began {100, 40} and the hysteresis were 0.1, tier 1 would hold from 36 up to 110
  // pixels; at 120 the raw tier 0 wins.
  const bool fitsBelowFiner =
      previous == 0 || pixels < kFrom[static_cast<size_t>(previous - 1)] * (1.0f + kHysteresis);
  return pixels >= low && fitsBelowFiner ? previous : raw;
}

bool DetailTier::ChooseSmall(float pixels, bool wasSmall) {
  return pixels < kSmallPartBelow * (wasSmall ? 1.0f + kHysteresis : 1.0f - kHysteresis);
}

namespace {

// Measured along the view axis, not as distance, because perspective shrinks things by depth
// alone.
float DepthOf(Vec3 point, const Camera& camera) {
  const Transform& eye = camera.GetTransform();
  return glm::dot(point - eye.Position(), glm::normalize(eye.Forward()));
}

// Needs a positive depth. At 90 degrees, 1080 rows and depth 10 it gives 1080 / (2 * 1 * 10) = 54
// pixels per unit; the clamp keeps the tangent finite and above zero.
float PixelsPerUnit(float depth, const Camera& camera, int renderHeight) {
  const float halfView = std::tan(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)) * 0.5f);
  return static_cast<float>(renderHeight) / (2.0f * halfView * depth);
}

}  // namespace

float DetailTier::ProjectedDiameter(PrimitiveKind kind, const Mat4& model, const Camera& camera,
                                    int renderHeight) {
  // The round primitives turn around their y axis, one unit across.
  float diameter = std::max(glm::length(Vec3(model[0])), glm::length(Vec3(model[2])));
  if (kind == PrimitiveKind::Sphere || kind == PrimitiveKind::Dome)
    diameter = std::max(diameter, glm::length(Vec3(model[1])));
  const float depth = DepthOf(Vec3(model[3]), camera);
  // Nearer than the near plane (or behind, when culling let it through): as big as it gets.
  if (depth <= camera.nearClipPlane) return std::numeric_limits<float>::infinity();
  return diameter * PixelsPerUnit(depth, camera, renderHeight);
}

float DetailTier::PixelsAt(float size, Vec3 point) const {
  if (_camera == nullptr) return std::numeric_limits<float>::infinity();
  const float depth = DepthOf(point, *_camera);
  if (depth <= _camera->nearClipPlane) return std::numeric_limits<float>::infinity();
  return size * PixelsPerUnit(depth, *_camera, _renderHeight);
}

float DetailTier::PixelsInBox(float size, Vec3 min, Vec3 max) const {
  if (_camera == nullptr) return std::numeric_limits<float>::infinity();
  // The box's corner least deep in front of the camera.
  const Vec3 forward = glm::normalize(_camera->GetTransform().Forward());
  // step gives 1 where forward is not negative, and mix then takes min, otherwise max: looking
  // along (0, 0, -1) yields (min.x, min.y, max.z).
  return PixelsAt(size, glm::mix(max, min, glm::step(0.0f, forward)));
}

// Keeps its 0 or 1 in the same entry that TierFor uses, so a renderer must go through only one of
// the two.
bool DetailTier::SmallFor(const MeshRenderer& key, float pixels) {
  auto [at, added] = _last.try_emplace(&key);
  Last& last = at->second;
  last.tier = ChooseSmall(pixels, !added && last.tier == 1) ? 1 : 0;
  last.frame = _frame;
  return last.tier == 1;
}

void DetailTier::BeginFrame(const Camera& camera, int renderHeight) {
  _camera = &camera;
  _renderHeight = renderHeight;
}

int DetailTier::TierOf(const MeshRenderer& renderer, const Mat4& model) {
  if (_camera == nullptr) return 0;
  return TierFor(renderer, ProjectedDiameter(renderer.primitive, model, *_camera, _renderHeight));
}

int DetailTier::TierFor(const MeshRenderer& renderer, float pixels) {
  auto [at, added] = _last.try_emplace(&renderer);
  Last& last = at->second;
  last.tier = Choose(pixels, added ? -1 : last.tier);
  last.frame = _frame;
  return last.tier;
}

void DetailTier::EndFrame() {
  _camera = nullptr;
  // Must run before the counter moves on, or every entry would look stale and lose its history.
  std::erase_if(_last, [this](const auto& entry) { return entry.second.frame != _frame; });
  ++_frame;
}

}  // namespace platform
