// A physics body on a GameObject: its colliders (on the same object) move with it. A dynamic body is
// moved by the physics world, which writes its pose back to the Transform after every step; a
// kinematic body is moved by the game through its Transform and pushes dynamic bodies aside. Either
// may also be put somewhere through the Transform: it is swept there at the next step, so it meets
// what lies between.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class Rigidbody : public Component {
 public:
  float mass = 1.0f;
  bool useGravity = true;
  bool isKinematic = false;
  float drag = 0.0f;
  float angularDrag = 0.05f;

  Vec3 Velocity() const;
  void SetVelocity(Vec3 velocity);
  Vec3 AngularVelocity() const;  // radians per second
  void SetAngularVelocity(Vec3 velocity);
  // Newtons at the centre of mass, over the next step (dropped while the body is not in the world).
  void AddForce(Vec3 force);
  // An instant change of momentum at the centre of mass: the velocity changes by impulse / mass.
  void AddImpulse(Vec3 impulse);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsSystem;
  // Kept while the body is not in the world (no collider yet, inactive) and across a rebuild.
  Vec3 _velocity{0.0f};
  Vec3 _angularVelocity{0.0f};
};

}  // namespace platform
