/*
 * Describes a box volume by copying the collider's current fields into a fresh ColliderShape.
 */
#pragma once

#include "platform/physics/Collider.h"

namespace platform {

class BoxCollider : public Collider {
 public:
  Vec3 size{1.0f};  // edge lengths

  ColliderShape Shape() const override {
    // Radius, height and direction keep their defaults.
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Box;
    shape.center = center;
    shape.size = size;
    return shape;
  }
};

}  // namespace platform
