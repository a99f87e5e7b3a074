/*
 * Passes ball contacts to the keeper found up the hierarchy, who ignores all touches after the
 * first.
 */
#include "game/play/GoalKeeperTouch.h"

#include "game/play/GoalKeeperBehavior.h"
#include "platform/core/GameObject.h"

void GoalKeeperTouch::OnCollisionEnter(const platform::Collision& collision) {
  if (collision.otherTag != "Ball") return;
  if (auto* keeper = GetGameObject().GetComponentInParent<GoalKeeperBehavior>(true)) {
    keeper->OnBallTouched(collision.point);
  }
}
