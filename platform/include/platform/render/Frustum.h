// The six planes of a camera's view volume, taken from its view-projection matrix, for culling what
// cannot be on screen. The tests are conservative: a box or sphere that may touch the volume counts as
// inside.
#pragma once

#include <array>

#include "platform/core/Math.h"

namespace platform {

class Frustum {
 public:
  // Everything is inside (no culling).
  Frustum() = default;
  explicit Frustum(const Mat4& viewProjection);

  bool ContainsSphere(Vec3 center, float radius) const;
  bool ContainsBox(Vec3 min, Vec3 max) const;

 private:
  // Each plane as (normal, offset) with the inside where dot(normal, p) + offset >= 0.
  std::array<Vec4, 6> _planes{};
  bool _everything = true;
};

}  // namespace platform
