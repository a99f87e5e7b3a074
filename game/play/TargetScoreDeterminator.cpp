/*
 * Runs a target's scale tweens in sequence: an endless idle wobble from the start, then, once an
 * object tagged Ball enters the trigger, a hard shake whose completion starts the shrink, whose
 * completion deactivates the object.
 */
#include "game/play/TargetScoreDeterminator.h"

#include "platform/core/GameObject.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/Tweens.h"

using platform::TransformTweens;

void TargetScoreDeterminator::Start() {
  TransformTweens::ShakeScale(GetTransform(), kIdleShakeDuration, kIdleShakeStrength, kIdleShakeVibrato,
                              kIdleShakeRandomness, true)
      .SetLoops(-1);
}

void TargetScoreDeterminator::OnTriggerEnter(platform::GameObject& other) {
  if (other.CompareTag("Ball")) PlayHitAnimation();
}

void TargetScoreDeterminator::PlayHitAnimation() {
  // The idle wobble loops without end on the same scale, so it has to stop first or both shakes
  // would write it at once.
  platform::Tweens::Kill(&GetTransform(), false);
  // The tweens stop silently once this object is destroyed, so the callbacks never outlive it.
  TransformTweens::ShakeScale(GetTransform(), kHitShakeDuration, kHitShakeStrength, kHitShakeVibrato, 0.0f,
                              false)
      .OnComplete([this] { Shrink(); });
}

void TargetScoreDeterminator::Shrink() {
  TransformTweens::Scale(GetTransform(), 0.0f, kShrinkDuration).OnComplete([this] {
    GetGameObject().SetActive(false);
  });
}
