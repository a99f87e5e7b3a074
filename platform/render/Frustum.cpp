#include "platform/render/Frustum.h"

#include <cmath>

namespace platform {

Frustum::Frustum(const Mat4& m) : _everything(false) {
  // A clip-space point is visible when -w <= x, y, z <= w; each inequality is a plane in world space
  // (rows of the matrix, glm stores columns).
  auto row = [&m](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  const Vec4 x = row(0), y = row(1), z = row(2), w = row(3);
  _planes = {w + x, w - x, w + y, w - y, w + z, w - z};
  for (Vec4& plane : _planes) {
    const float length = glm::length(Vec3(plane));
    if (length > 0.0f) plane /= length;
  }
}

bool Frustum::ContainsSphere(Vec3 center, float radius) const {
  if (_everything) return true;
  for (const Vec4& plane : _planes) {
    if (glm::dot(Vec3(plane), center) + plane.w < -radius) return false;
  }
  return true;
}

bool Frustum::ContainsBox(Vec3 min, Vec3 max) const {
  if (_everything) return true;
  for (const Vec4& plane : _planes) {
    // The corner farthest along the plane's normal.
    const Vec3 corner{plane.x >= 0.0f ? max.x : min.x, plane.y >= 0.0f ? max.y : min.y,
                      plane.z >= 0.0f ? max.z : min.z};
    if (glm::dot(Vec3(plane), corner) + plane.w < 0.0f) return false;
  }
  return true;
}

}  // namespace platform
