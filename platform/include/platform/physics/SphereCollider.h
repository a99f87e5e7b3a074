#pragma once

#include "platform/physics/Collider.h"

namespace platform {

// Under a non-uniform scale the sphere stays round, with the largest scale applied to its radius.
class SphereCollider : public Collider {
 public:
  float radius = 0.5f;

  ColliderShape Shape() const override {
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Sphere;
    shape.center = center;
    shape.radius = radius;
    return shape;
  }
};

}  // namespace platform
