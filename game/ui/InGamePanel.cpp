/*
 * Keeps the level numbers and sub-level dots in step with the player data and handles the restart
 * button. Level events drive the display, and two of them also drive the flag that gates a
 * restart: a sub-level load sets it, the end of the shot clears it. A restart clears it too, then
 * undoes the attempt's coins and hints before asking the level controller to replay the main
 * level.
 */
#include "game/ui/InGamePanel.h"

#include <string>

#include "game/flow/LevelController.h"
#include "game/flow/LevelManager.h"
#include "game/flow/PlayerData.h"
#include "game/play/BallBehavior.h"
#include "game/ui/TutorialController.h"
#include "platform/log/Log.h"
#include "platform/tween/Tweens.h"

void InGamePanel::Awake() {
  // The handlers hold a checked reference instead of a bare this, so an event that arrives after
  // the panel is gone does nothing.
  platform::Ref<InGamePanel> self(this);
  _subscriptions.push_back(LevelController::MainLevelLoaded.SubscribeScoped([self] {
    if (self) self->UpdateLevelText();
  }));
  _subscriptions.push_back(LevelController::SubLevelLoaded.SubscribeScoped([self] {
    if (!self) return;
    self->_shotInPlay = true;
    self->UpdateSubLevelIcon();
  }));
  _subscriptions.push_back(BallBehavior::ShootingFinished.SubscribeScoped([self](bool) {
    if (self) self->_shotInPlay = false;
  }));
}

void InGamePanel::OnDisable() {
  _subscriptions.clear();
}

void InGamePanel::Open() {
  GetGameObject().SetActive(true);
  SetActiveAdGroupMainObject(true);
  // Must come before the elements are initialized: it picks the label that UpdateLevelText writes
  // the current level to.
  InitializeCurrentLevelText();
  InitializeElements();
}

void InGamePanel::Close() {
  GetGameObject().SetActive(false);
  SetActiveAdGroupMainObject(false);
}

void InGamePanel::SetActiveAdGroupMainObject(bool isActive) {
  if (_uiGroupWithSublevel.GroupMainObject) _uiGroupWithSublevel.GroupMainObject->SetActive(isActive);
}

void InGamePanel::InitializeCurrentLevelText() {
  _currentLevelText = _uiGroupWithSublevel.CurrentLevelText;
}

void InGamePanel::InitializeElements() {
  UpdateLevelText();
}

void InGamePanel::UpdateLevelText() {
  int level = PlayerData::Instance().PlayerLevel;
  if (_currentLevelText) _currentLevelText->SetText(std::to_string(level));
  if (_uiGroupWithSublevel.TargetLevelText) {
    // 64-bit so that the last level's successor is not an overflow.
    _uiGroupWithSublevel.TargetLevelText->SetText(std::to_string(static_cast<long long>(level) + 1));
  }
}

// The sub-level number picks the sprites of the second and third dots: 1 gives gray and gray, 2
// green and gray, 3 green and green. The first dot is not touched, and any other number leaves the
// dots as they were.
void InGamePanel::UpdateSubLevelIcon() {
  const SubLevelGroup& group = _uiGroupWithSublevel;
  auto show = [](const platform::Ref<platform::ui::Image>& image, const std::string& sprite) {
    if (image) image->SetSprite(sprite);
  };
  switch (PlayerData::Instance().PlayerSubLevel) {
    case 1:
      show(group.SubLevel2Image, group.GrayCircleIcon);
      show(group.SubLevel3Image, group.GrayCircleIcon);
      break;
    case 2:
      show(group.SubLevel2Image, group.GreenCircleIcon);
      show(group.SubLevel3Image, group.GrayCircleIcon);
      break;
    case 3:
      show(group.SubLevel2Image, group.GreenCircleIcon);
      show(group.SubLevel3Image, group.GreenCircleIcon);
      break;
    default:
      break;
  }
}

void InGamePanel::RestartButtonOnClick() {
  if (!_shotInPlay) {
    platform::Log::Info("Restart ignored: no shot in play");
    return;
  }
  // Cleared before anything else, so a second tap is ignored until the next sub-level load sets it
  // again.
  _shotInPlay = false;
  // Stopped first, so that the coin counter's count to the reduced balance below is not stopped too.
  platform::Tweens::KillAll();
  // Done before the event below, so its listeners already see the reduced balance.
  TakeBackProvisionalCoins();
  // A hint left showing would refuse the replayed level's own hint.
  if (TutorialController::HasInstance()) {
    TutorialController* tutorials = TutorialController::instance();
    if (tutorials && tutorials->HasActiveTutorial()) tutorials->StopActiveTutorial();
  }
  LevelRestarted.Invoke(false);
  LevelController* controller = LevelController::instance();
  if (!controller) return;
  controller->Dispose();
  controller->RestartMainLevel();
}

void InGamePanel::TakeBackProvisionalCoins() {
  LevelManager* manager = LevelManager::instance();
  if (!manager || manager->earnedCoin == 0) return;
  // The balance already includes these coins: with 120 held and 20 of them earned in this attempt,
  // 100 remain. Zeroing the count afterwards keeps a second call from taking them again.
  PlayerData::Instance().ChangeCurrencyAmount(-manager->earnedCoin);
  manager->earnedCoin = 0;
}
