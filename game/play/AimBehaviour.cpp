/*
 * Places and shows the marker when a path with a target point is finished, and hides it on a hit.
 */
#include "game/play/AimBehaviour.h"

#include "game/play/BallBehavior.h"
#include "game/play/ShootingController.h"
#include "platform/core/GameObject.h"

void AimBehaviour::OnEnable() {
  _subscriptions.push_back(ShootingController::drawingFinishedWithTargetPoint.SubscribeScoped(
      [this](platform::Vec3 targetPoint) { ShowAt(targetPoint); }));
  _subscriptions.push_back(BallBehavior::HitSomething.SubscribeScoped([this] { Hide(); }));
}

void AimBehaviour::OnDisable() {
  // The handlers capture this, so they must not outlive the enabled component.
  _subscriptions.clear();
}

void AimBehaviour::ShowAt(platform::Vec3 targetPoint) {
  if (!aimObject) return;
  // Moved before it is activated, so it does not appear at its old place.
  aimObject->GetTransform().SetPosition(targetPoint);
  aimObject->SetActive(true);
}

void AimBehaviour::Hide() {
  if (aimObject) aimObject->SetActive(false);
}
