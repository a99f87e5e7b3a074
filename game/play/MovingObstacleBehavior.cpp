/*
 * Slides an object between two points by tween: Awake turns the speed into a trip time, Start
 * places the object on the first point and starts the endless tween, and OnDisable kills it.
 */
#include "game/play/MovingObstacleBehavior.h"

#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/Tweens.h"

void MovingObstacleBehavior::Awake() {
  duration = speed > 0.0f ? kTravelFactor / speed : 0.0f;
}

void MovingObstacleBehavior::Start() {
  if (!startPoint || !endPoint || !movingObject) {
    platform::Log::Error("The moving obstacle " + GetGameObject().Name() + " lacks its points or its object");
    return;
  }
  // Written as a negation so that a NaN speed is refused as well. Awake leaves `duration` at 0 for
  // the same speeds, and no tween may start with that.
  if (!(speed > 0.0f)) {
    platform::Log::Error("The moving obstacle " + GetGameObject().Name() + " has a speed of " +
                         std::to_string(speed) + "; it stays where it is");
    return;
  }
  platform::Transform& moving = movingObject->GetTransform();
  moving.SetPosition(startPoint->GetTransform().Position());
  platform::TransformTweens::Move(moving, endPoint->GetTransform().Position(), duration)
      .SetEase(platform::Ease::InOutCubic)
      .SetLoops(-1, platform::LoopType::Yoyo);
}

void MovingObstacleBehavior::OnDisable() {
  // It runs while its sub-level is shown.
  if (movingObject) platform::Tweens::Kill(&movingObject->GetTransform());
}
