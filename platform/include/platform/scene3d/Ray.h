// A half-line in world space: origin plus a unit direction.
#pragma once

#include "platform/core/Math.h"

namespace platform {

struct Ray {
  Vec3 origin{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};

  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace platform
