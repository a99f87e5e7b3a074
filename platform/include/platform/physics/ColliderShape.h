// The geometry of one collider in its object's local space, and the queries that need no physics
// world (closest point). Sizes are unscaled: the object's lossy scale is applied when a shape is
// placed in the world.
#pragma once

#include "platform/core/Math.h"

namespace platform {

struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule };
  Kind kind = Kind::Box;
  Vec3 center{0.0f};    // offset from the object's origin, local units
  Vec3 size{1.0f};      // box edge lengths
  float radius = 0.5f;  // sphere and capsule
  float height = 2.0f;  // capsule, from end to end (at least 2 * radius)
  int direction = 1;    // capsule axis: 0 = x, 1 = y, 2 = z
};

// Where an object sits in the world.
struct Pose {
  Vec3 position{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// A shape resolved to world units: scale folded into the sizes, centre in world space.
struct PlacedShape {
  ColliderShape::Kind kind = ColliderShape::Kind::Box;
  Vec3 center{0.0f};  // world position of the shape's centre
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 halfExtents{0.5f};  // box
  float radius = 0.5f;     // sphere and capsule
  float halfSegment = 0;   // capsule: half the distance between its two sphere centres
  int direction = 1;
};

PlacedShape PlaceShape(const ColliderShape& shape, const Pose& pose, Vec3 lossyScale);

// The point of the shape's volume nearest to `point`: `point` itself when it lies inside.
Vec3 ClosestPointOnShape(const PlacedShape& shape, Vec3 point);

}  // namespace platform
