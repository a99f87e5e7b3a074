// Which tessellation tier of a round primitive to draw: the coarser the smaller it is in the render
// target, measured in render pixels, so that a lower render scale (a lower quality level) draws fewer
// triangles as well as fewer pixels.
//
// The measure is the primitive's round diameter (its widest axis across the turn of its segments, and
// its height too for a sphere) as projected at its depth in front of the camera. Tier 0, the primitive
// itself, is drawn from kFinestFrom pixels up, so whatever is big on screen looks as it always did.
//
// Hysteresis: an instance keeps the tier it had the frame before while its size stays within
// kHysteresis of that tier's range, so something hovering at a boundary does not flicker between two
// cuts; leaving the widened range switches at once (a changed render scale switches in its first
// frame).
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include "platform/core/Math.h"
#include "platform/scene3d/Mesh.h"

namespace platform {

class Camera;
class MeshRenderer;

class DetailTier {
 public:
  // The least diameter, in render pixels, at which each tier but the last is drawn, finest first.
  static constexpr std::array<float, Mesh::kDetailTiers - 1> kFrom = {64.0f, 32.0f, 14.0f};
  static constexpr float kFinestFrom = kFrom[0];
  static constexpr float kHysteresis = 0.15f;
  // Small parts (a spectator's box) below this many render pixels across drop their grazing faces.
  static constexpr float kSmallPartBelow = 10.0f;

  // Whether a small part `pixels` across takes its small form, given the frame before's choice.
  static bool ChooseSmall(float pixels, bool wasSmall);

  // The tier for a diameter of `pixels`, given the tier drawn the frame before (-1: none).
  static int Choose(float pixels, int previous);

  // The round diameter in render pixels of a primitive placed by `model`, seen by `camera` in a render
  // target `renderHeight` pixels high.
  static float ProjectedDiameter(PrimitiveKind kind, const Mat4& model, const Camera& camera,
                                 int renderHeight);

  // Starts a frame seen by `camera` in a render target `renderHeight` pixels high.
  void BeginFrame(const Camera& camera, int renderHeight);
  // This frame's tier for `renderer`, a round primitive placed by `model` (remembered for the next
  // frame's hysteresis); 0 outside a frame.
  int TierOf(const MeshRenderer& renderer, const Mat4& model);
  // This frame's tier for `renderer` at a diameter of `pixels`.
  int TierFor(const MeshRenderer& renderer, float pixels);
  // Whether the small parts keyed by `key` (see StaticGeometry), `pixels` across, take their small
  // form this frame: below kSmallPartBelow, with the same hysteresis as the tiers.
  bool SmallFor(const MeshRenderer& key, float pixels);
  // The size in render pixels of something `size` across at `point`, as seen this frame (infinity
  // outside a frame and nearer than the near plane).
  float PixelsAt(float size, Vec3 point) const;
  // The most render pixels something `size` across can be anywhere in the box `min`..`max`.
  float PixelsInBox(float size, Vec3 min, Vec3 max) const;
  // Ends a frame: renderers not seen in it are forgotten.
  void EndFrame();

 private:
  struct Last {
    int tier = 0;
    std::uint64_t frame = 0;
  };
  std::unordered_map<const MeshRenderer*, Last> _last;
  std::uint64_t _frame = 1;
  const Camera* _camera = nullptr;
  int _renderHeight = 0;
};

}  // namespace platform
