/*
 * Moves a pickup a little each frame through up to three independent effects, and plays a burst
 * when it is hidden. Bob and Pulse each keep their own timer and direction flag, so their phases
 * need not line up.
 */
#include "game/play/CollectableAnimation.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/scene3d/ParticleSystem.h"
#include "platform/time/Time.h"

void CollectableAnimation::Update() {
  if (!isAnimated) return;
  const float deltaTime = platform::Time::DeltaTime();
  if (isRotating) Spin(deltaTime);
  if (isFloating) Bob(deltaTime);
  if (isScaling) Pulse(deltaTime);
}

// Multiplying on the right turns it about its own axes; the default 90 degrees at speed 1 gives
// 1.8 degrees for a 0.02 s frame.
void CollectableAnimation::Spin(float deltaTime) {
  platform::Transform& transform = GetTransform();
  const platform::Vec3 degrees = rotationAngle * rotationSpeed * deltaTime;
  transform.SetLocalRotation(transform.LocalRotation() * platform::QuatFromEulerDegrees(degrees));
}

void CollectableAnimation::Bob(float deltaTime) {
  floatTimer += deltaTime;
  platform::Transform& transform = GetTransform();
  // A step per frame, not per second: the bob's height depends on the frame rate by design.
  transform.SetPosition(transform.Position() + transform.Rotation() * platform::Vec3(0.0f, 0.0f, floatSpeed));
  if (floatTimer >= floatRate) {
    floatTimer = 0.0f;
    // The sign flips only when goingUp was true, so after the first phase each direction lasts two
    // phases: offsets run +1, 0, -1, 0 steps.
    if (goingUp) {
      goingUp = false;
      floatSpeed = -floatSpeed;
    } else {
      goingUp = true;
    }
  }
}

void CollectableAnimation::Pulse(float deltaTime) {
  scaleTimer += deltaTime;
  platform::Transform& transform = GetTransform();
  const platform::Vec3 goal = scalingUp ? endScale : startScale;
  // The clamp keeps a long frame from overshooting: at speed 2, a 0.6 s frame gives 1.2, cut to 1.
  const float fraction = std::clamp(scaleSpeed * deltaTime, 0.0f, 1.0f);
  transform.SetLocalScale(glm::mix(transform.LocalScale(), goal, fraction));
  if (scaleTimer >= scaleRate) {
    scaleTimer = 0.0f;
    scalingUp = !scalingUp;
  }
}

void CollectableAnimation::OnDisable() {
  // Only the pickup itself being hidden (collected) bursts, not its whole sub-level going away.
  if (GetGameObject().ActiveSelf() || GetGameObject().DestroyBegun()) return;
  if (explosionParticle) explosionParticle->Play();
}
