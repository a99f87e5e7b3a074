/*
 * Velocity reads go to the physics world for a body that is in it, kinematic or not, and otherwise
 * return the values kept in the component. Setters store the value first and then pass it on only
 * for a dynamic body. Enabling and disabling do not touch the world here; they mark the game
 * object as changed in PhysicsSystem.
 */
#include "platform/physics/Rigidbody.h"

#include "PhysicsSystem.h"
#include "platform/core/GameObject.h"

namespace platform {

namespace {

// The world object of a dynamic body, or 0 (not in the world yet, or kinematic).
PhysicsObjectId DynamicBody(const Rigidbody& body) {
  if (body.isKinematic) return 0;
  return PhysicsSystem::Instance().BodyOf(body);
}

}  // namespace

Vec3 Rigidbody::Velocity() const {
  const PhysicsObjectId id = PhysicsSystem::Instance().BodyOf(*this);
  return id != 0 ? PhysicsSystem::Instance().World()->Velocity(id) : _velocity;
}

void Rigidbody::SetVelocity(Vec3 velocity) {
  _velocity = velocity;
  if (const PhysicsObjectId id = DynamicBody(*this))
    PhysicsSystem::Instance().World()->SetVelocity(id, velocity);
}

Vec3 Rigidbody::AngularVelocity() const {
  const PhysicsObjectId id = PhysicsSystem::Instance().BodyOf(*this);
  return id != 0 ? PhysicsSystem::Instance().World()->AngularVelocity(id) : _angularVelocity;
}

void Rigidbody::SetAngularVelocity(Vec3 velocity) {
  _angularVelocity = velocity;
  if (const PhysicsObjectId id = DynamicBody(*this)) {
    PhysicsSystem::Instance().World()->SetAngularVelocity(id, velocity);
  }
}

void Rigidbody::AddForce(Vec3 force) {
  // A force given to a body outside the world is dropped; unlike an impulse, it is not turned into
  // stored velocity.
  if (const PhysicsObjectId id = DynamicBody(*this)) PhysicsSystem::Instance().World()->AddForce(id, force);
}

void Rigidbody::AddImpulse(Vec3 impulse) {
  if (isKinematic) return;  // only the game moves a kinematic body
  if (const PhysicsObjectId id = DynamicBody(*this)) {
    PhysicsWorld& world = *PhysicsSystem::Instance().World();
    world.AddImpulse(id, impulse);
    // Keep the stored value in step with what the world made of the impulse.
    _velocity = world.Velocity(id);
  } else {
    // Off-world, an impulse of 10 on mass 2 adds 5 to the stored velocity; the tiny substitute
    // mass avoids dividing by zero.
    _velocity += impulse / (mass > 0.0f ? mass : 1e-4f);
  }
}

void Rigidbody::OnEnable() {
  PhysicsSystem::Instance().MarkChanged(GetGameObject());
}

void Rigidbody::OnDisable() {
  PhysicsSystem::Instance().MarkChanged(GetGameObject(), this);
}

}  // namespace platform
