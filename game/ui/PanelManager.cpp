/*
 * Turns reports from the level flow, the ball and the drawing into calls on the panels. Awake
 * stores the event subscriptions, and OnDisable drops them for good. A main-level result goes
 * through the screen fader to the success or failure opener, which packs the outcome and its coin
 * amount for the level-end panel. Any panel reference may be empty, and its step is then skipped.
 */
#include "game/ui/PanelManager.h"

#include <functional>

#include "game/flow/InLevelParams.h"
#include "game/flow/LevelController.h"
#include "game/flow/LevelManager.h"
#include "game/flow/PlayerData.h"
#include "game/play/BallBehavior.h"
#include "game/play/ShootingController.h"
#include "game/ui/CrossfadeBehaviour.h"
#include "game/ui/TutorialController.h"
#include "platform/log/Log.h"

void PanelManager::Awake() {
  Singleton<PanelManager>::Awake();
  // The base Awake can leave this component or its object destroyed or on the way out, and such an
  // instance must not answer events.
  if (!IsAlive() || DestroyBegun() || GetGameObject().DestroyBegun()) return;
  Subscribe();
}

void PanelManager::Subscribe() {
  platform::Ref<PanelManager> self(this);
  // Wraps a handler without parameters so that it does nothing once the manager is gone; the level
  // result needs its own lambda because it carries an argument.
  auto whileAlive = [self](void (PanelManager::*handler)()) {
    return [self, handler] {
      if (self) (self.Get()->*handler)();
    };
  };
  _subscriptions.push_back(
      BallBehavior::HitScoreDeterminator.SubscribeScoped(whileAlive(&PanelManager::ShowCompliment)));
  _subscriptions.push_back(LevelController::MainLevelCompleted.SubscribeScoped([self](bool isSuccess) {
    if (self) self->OpenGameOverPanelWithFade(isSuccess);
  }));
  _subscriptions.push_back(
      LevelController::MainLevelLoaded.SubscribeScoped(whileAlive(&PanelManager::OpenUpgradePanel)));
  _subscriptions.push_back(
      ShootingController::drawingStarted.SubscribeScoped(whileAlive(&PanelManager::CloseUpgradePanel)));
  _subscriptions.push_back(
      LevelController::SubLevelLoaded.SubscribeScoped(whileAlive(&PanelManager::HandleTutorial)));
}

// Subscribed once when created: re-enabling does not subscribe again.
void PanelManager::OnDisable() {
  _subscriptions.clear();
}

void PanelManager::Start() {
  if (inGamePanel) inGamePanel->Open();
}

// The panel opens from the fader's callback, which may run after the manager is gone, hence the
// check on self. Without a fader the same callback runs at once.
void PanelManager::OpenGameOverPanelWithFade(bool isSuccess) {
  platform::Ref<PanelManager> self(this);
  std::function<void()> open = [self, isSuccess] {
    if (!self) return;
    if (isSuccess) {
      self->OpenGameOverPanelWithSuccess();
    } else {
      self->OpenGameOverPanelWithFailure();
    }
  };
  if (CrossfadeBehaviour* fader = CrossfadeBehaviour::Instance()) {
    fader->FullTransition(std::move(open));
    return;
  }
  platform::Log::Warning("No screen fader in the scene; the level-end panel opens without a fade");
  open();
}

void PanelManager::OpenGameOverPanelWithSuccess() {
  LevelManager* manager = LevelManager::instance();
  // A win passes winningLevelReward and a loss passes earnedCoin; without a LevelManager the
  // amount is 0.
  InLevelParams params(true, manager ? manager->winningLevelReward : 0);
  if (gameOverPanel) gameOverPanel->Open(std::move(params));
}

void PanelManager::OpenGameOverPanelWithFailure() {
  LevelManager* manager = LevelManager::instance();
  InLevelParams params(false, manager ? manager->earnedCoin : 0);
  if (gameOverPanel) gameOverPanel->Open(std::move(params));
}

void PanelManager::OpenUpgradePanel() {
  if (upgradePanel) upgradePanel->Open();
}

void PanelManager::CloseUpgradePanel() {
  if (upgradePanel) upgradePanel->Close();
}

void PanelManager::ShowCompliment() {
  if (compliment) compliment->ShootRandomWord({}, {});
}

// Hints belong to level 1 alone: sub-level 1 plays DrawToLeft, sub-level 2 DrawToRight, and
// sub-level 3 falls to the default and plays nothing.
void PanelManager::HandleTutorial() {
  const PlayerData& player = PlayerData::Instance();
  if (player.PlayerLevel != 1) return;
  TutorialType type;
  switch (player.PlayerSubLevel) {
    case 1:
      type = TutorialType::DrawToLeft;
      break;
    case 2:
      type = TutorialType::DrawToRight;
      break;
    default:
      return;
  }
  if (TutorialController* tutorials = TutorialController::instance()) tutorials->Play(type, {}, "", 1.0f);
}
