/*
 * Holds the steps shared by the hints: Animate activates the object and resets its state, and
 * OnFinish undoes that and reports the end.
 */
#include "game/ui/Tutorial.h"

#include <utility>

#include "game/ui/TutorialController.h"
#include "platform/core/GameObject.h"
#include "platform/tween/Tweens.h"

void Tutorial::Animate(std::string text, float speedMultiplier) {
  IsClicked = false;
  GetGameObject().SetActive(true);
  SpeedMultiplier = speedMultiplier;
  if (!text.empty() && Text) Text->SetText(std::move(text));
}

void Tutorial::OnFinish(std::function<void()> onComplete) {
  // The controller is freed before onComplete runs, so that callback can already play the next
  // hint.
  if (TutorialController::HasInstance()) TutorialController::instance()->_activeTutorial.Reset();
  IsClicked = true;
  GetGameObject().SetActive(false);
  if (platform::Transform* hand = HandTransform()) platform::Tweens::Kill(hand, true);
  if (onComplete) onComplete();
}

void Tutorial::OnDestroy() {
  _gesture.Release();
}

platform::Transform* Tutorial::HandTransform() const {
  return HandImage ? &HandImage->GetTransform() : nullptr;
}
