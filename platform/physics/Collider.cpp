/*
 * Answers closest-point queries against the collider's placed shape and tells the PhysicsSystem
 * when a collider is switched on or off.
 */
#include "platform/physics/Collider.h"

#include "PhysicsSystem.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

Vec3 Collider::ClosestPoint(Vec3 point) const {
  // Pose and scale are read on each call, so the answer follows the transform's current values.
  const Transform& transform = GetTransform();
  const Pose pose{transform.Position(), transform.Rotation()};
  return ClosestPointOnShape(PlaceShape(Shape(), pose, transform.LossyScale()), point);
}

Rigidbody* Collider::AttachedRigidbody() const {
  return GetGameObject().GetComponentInParent<Rigidbody>(true);
}

void Collider::OnEnable() {
  PhysicsSystem::Instance().MarkChanged(GetGameObject());
}

void Collider::OnDisable() {
  PhysicsSystem::Instance().MarkChanged(GetGameObject(), this);
}

}  // namespace platform
