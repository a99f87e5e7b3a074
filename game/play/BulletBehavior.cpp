/*
 * Clears the old linear and angular velocity before each launch, because an impulse adds to
 * existing motion and a reused bullet would otherwise keep it.
 */
#include "game/play/BulletBehavior.h"

#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/physics/Rigidbody.h"

void BulletBehavior::Awake() {
  rb = GetComponent<platform::Rigidbody>();
  if (!rb) platform::Log::Error("The bullet " + GetGameObject().Name() + " has no physics body");
}

void BulletBehavior::OnEnable() {
  if (!rb) return;
  rb->SetVelocity(platform::Vec3(0.0f));
  rb->SetAngularVelocity(platform::Vec3(0.0f));
  rb->AddImpulse(GetTransform().Forward() * speed);
}
