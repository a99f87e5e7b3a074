/*
 * Drives the animator parameters from three sources: the motion chosen at start-up, border
 * contacts and the shared shot-start event. The walking direction is kept in walkingDir and copied
 * to the animator at start and at each turn. A missing animator is logged on waking, and the
 * parameter writes are skipped from then on.
 */
#include "game/play/BarrageBehavior.h"

#include "game/play/BallBehavior.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/log/Log.h"

void BarrageBehavior::Awake() {
  anim = GetComponent<platform::Animator>();
  if (!anim) platform::Log::Error("The defender " + GetGameObject().Name() + " has no animator");
  _shootingStarted = BallBehavior::ShootingStarted.SubscribeScoped([this] { Jump(); });
}

void BarrageBehavior::OnDisable() {
  _shootingStarted.Release();
}

void BarrageBehavior::Start() {
  if (!anim) return;
  const int motion =
      isRandom ? platform::Random::RangeInt(0, kRandomMotionEnd) : static_cast<int>(idleMotion);
  anim->SetInteger(kMotionParameter, motion);
  anim->SetInteger(kWalkingDirectionParameter, static_cast<int>(walkingDir));
}

// The walk stops here for the turn, and HandleNextAnimationState resumes it. The stored direction
// flips even without an animator.
void BarrageBehavior::OnTriggerEnter(platform::GameObject& other) {
  if (idleMotion != Motion::SideWalking || !other.CompareTag(kWalkerBorderTag)) return;
  walkingDir = walkingDir == WalkingDirection::Right ? WalkingDirection::Left : WalkingDirection::Right;
  if (!anim) return;
  anim->SetInteger(kWalkingDirectionParameter, static_cast<int>(walkingDir));
  anim->SetBool(kIsWalkingParameter, false);
}

void BarrageBehavior::HandleNextAnimationState() {
  if (idleMotion == Motion::SideWalking && anim) anim->SetBool(kIsWalkingParameter, true);
}

void BarrageBehavior::SetJumpToFalse() {
  if (anim) anim->SetBool(kIsJumpingParameter, false);
}

// The walk flag and motion number are reset as well, so neither competes with the jump.
void BarrageBehavior::Jump() {
  if (!anim) return;
  anim->SetBool(kIsJumpingParameter, true);
  anim->SetBool(kIsWalkingParameter, false);
  anim->SetInteger(kMotionParameter, 0);
}
