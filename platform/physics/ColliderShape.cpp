/*
 * Turns a collider's authored shape into world-space numbers and answers nearest-point queries on
 * the result. PlaceShape applies pose and scale first; ClosestPointOnShape then works on that
 * PlacedShape alone and relies on its clamped direction and positive sizes. Spheres and capsules
 * end in the same sphere routine.
 */
#include "platform/physics/ColliderShape.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Floor for half extents and radii, so a zero scale leaves a tiny solid instead of a degenerate
// one.
constexpr float kMinimumExtent = 1e-4f;

Vec3 AxisOf(int direction) {
  Vec3 axis{0.0f};
  axis[std::clamp(direction, 0, 2)] = 1.0f;
  return axis;
}

// Largest absolute scale of the two axes across a capsule's axis (or of all three for a sphere).
float RadiusScale(Vec3 scale, int skipAxis) {
  float largest = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    if (axis != skipAxis) largest = std::max(largest, std::abs(scale[axis]));
  }
  return largest;
}

// A point inside comes back unchanged, which also keeps the division away from distance zero. With
// radius 2 and a point 5 away, the offset shrinks by 0.4.
Vec3 ClosestOnSphere(Vec3 center, float radius, Vec3 point) {
  const Vec3 offset = point - center;
  const float distance = glm::length(offset);
  if (distance <= radius) return point;
  return center + offset * (radius / distance);
}

}  // namespace

PlacedShape PlaceShape(const ColliderShape& shape, const Pose& pose, Vec3 lossyScale) {
  PlacedShape placed;
  placed.kind = shape.kind;
  placed.rotation = pose.rotation;
  placed.center = pose.position + pose.rotation * (shape.center * lossyScale);
  placed.direction = std::clamp(shape.direction, 0, 2);
  switch (shape.kind) {
    case ColliderShape::Kind::Box:
      placed.halfExtents = glm::max(glm::abs(shape.size * lossyScale) * 0.5f, Vec3(kMinimumExtent));
      break;
    case ColliderShape::Kind::Sphere:
      placed.radius = std::max(std::abs(shape.radius) * RadiusScale(lossyScale, -1), kMinimumExtent);
      break;
    case ColliderShape::Kind::Capsule: {
      placed.radius =
          std::max(std::abs(shape.radius) * RadiusScale(lossyScale, placed.direction), kMinimumExtent);
      const float halfHeight = std::abs(shape.height * lossyScale[placed.direction]) * 0.5f;
      // The height includes both caps: radius 0.5 and height 2 at scale 1 give 1 - 0.5 = 0.5. A
      // capsule shorter than its diameter becomes a sphere.
      placed.halfSegment = std::max(halfHeight - placed.radius, 0.0f);
      break;
    }
  }
  return placed;
}

Vec3 ClosestPointOnShape(const PlacedShape& shape, Vec3 point) {
  switch (shape.kind) {
    case ColliderShape::Kind::Box: {
      // In the box's own frame the volume is axis aligned, so clamping each axis is exact.
      const Vec3 local = glm::inverse(shape.rotation) * (point - shape.center);
      const Vec3 clamped = glm::clamp(local, -shape.halfExtents, shape.halfExtents);
      if (clamped == local) return point;
      return shape.center + shape.rotation * clamped;
    }
    case ColliderShape::Kind::Sphere:
      return ClosestOnSphere(shape.center, shape.radius, point);
    case ColliderShape::Kind::Capsule: {
      const Vec3 axis = shape.rotation * AxisOf(shape.direction);
      // The nearest point on the segment then serves as the sphere's centre.
      const float along =
          std::clamp(glm::dot(point - shape.center, axis), -shape.halfSegment, shape.halfSegment);
      return ClosestOnSphere(shape.center + axis * along, shape.radius, point);
    }
  }
  return point;
}

}  // namespace platform
