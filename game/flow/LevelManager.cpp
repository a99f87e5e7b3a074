/*
 * Pays each pickup into the PlayerData wallet at once and tallies the same amount in earnedCoin,
 * so that it can be subtracted again if the level is lost or interrupted. Awake loads the stats
 * and subscribes the handlers; from then on events from ShotEvents, LevelController and
 * UpgradeController drive the work. _earnedCoinSettled marks a tally that the level's end has
 * already dealt with.
 */
#include "game/flow/LevelManager.h"

#include "game/flow/GmClientBridge.h"
#include "game/flow/LevelController.h"
#include "game/flow/PlayerData.h"
#include "game/flow/PlayerStat.h"
#include "game/flow/SaturatingInt.h"
#include "game/flow/ShotEvents.h"
#include "game/flow/UpgradeController.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/time/Time.h"

namespace {

constexpr int kTargetFrameRate = 60;

}  // namespace

void LevelManager::Awake() {
  Singleton<LevelManager>::Awake();
  // The base Awake can leave this component dead or its object being destroyed. Going on would
  // overwrite the live record and subscribe handlers for an object on its way out.
  if (!IsAlive() || GetGameObject().DestroyBegun()) return;
  // The order matters: this fills PlayerStat from the store, and SetStats then copies those fields
  // into PlayerData.
  PlayerStat::Instance().InitiliazeStats();
  PlayerData::Instance().SetStats();
  SubscribeHandlers();
}

void LevelManager::SubscribeHandlers() {
  platform::Ref<LevelManager> self(this);
  // Adapts a parameterless method to an event of any signature: the generic lambda drops the
  // event's arguments and tests the Ref at each call.
  auto whileAlive = [self](void (LevelManager::*handler)()) {
    return [self, handler](auto&&...) {
      if (self) (self.Get()->*handler)();
    };
  };
  _subscriptions.push_back(
      ShotEvents::ShootingStarted.SubscribeScoped(whileAlive(&LevelManager::SetCanDrawFalse)));
  _subscriptions.push_back(
      LevelController::SubLevelLoaded.SubscribeScoped(whileAlive(&LevelManager::SetCanDrawTrue)));
  _subscriptions.push_back(
      ShotEvents::CollectableHit.SubscribeScoped(whileAlive(&LevelManager::IncreaseEarnedCoin)));
  // Written out because both calls need the result, which whileAlive would drop.
  _subscriptions.push_back(LevelController::MainLevelCompleted.SubscribeScoped([self](bool isSuccess) {
    if (!self) return;
    self->HandleEndLevelCoin(isSuccess);
    self->OnLevelCompleted(isSuccess);
  }));
  _subscriptions.push_back(
      UpgradeController::IncomeUpgraded.SubscribeScoped(whileAlive(&LevelManager::SetCollectableCoef)));
  _subscriptions.push_back(LevelController::MainLevelLoaded.SubscribeScoped([self] {
    if (!self) return;
    self->ResetEarnedCoin();
    self->OnLevelStarted();
  }));
}

void LevelManager::OnDisable() {
  _subscriptions.clear();
}

void LevelManager::Start() {
  SetCollectableCoef();
  platform::Time::SetTargetFrameRate(kTargetFrameRate);
}

void LevelManager::RestartScene() {
  platform::SceneManager::LoadScene(kSceneName);
}

void LevelManager::ResetEarnedCoin() {
  earnedCoin = 0;
  _earnedCoinSettled = false;
}

// Without an UpgradeController the previous value stays, 25 at first. A coefficient of 12.9 gives
// 12 coins per pickup.
void LevelManager::SetCollectableCoef() {
  UpgradeController* upgrades = Singleton<UpgradeController>::instance();
  if (!upgrades) return;
  float coef =
      UpgradeController::CoefForLevel(upgrades->income, PlayerData::Instance().IncomeLevel, "income");
  collectableCoef = static_cast<int>(coef);  // toward zero
}

void LevelManager::IncreaseEarnedCoin() {
  PlayerData::Instance().ChangeCurrencyAmount(collectableCoef);
  earnedCoin = saturating::Add(earnedCoin, collectableCoef);
}

void LevelManager::HandleEndLevelCoin(bool isSuccess) {
  if (_earnedCoinSettled) return;
  // Set before the win test, so a won level counts as settled too.
  _earnedCoinSettled = true;
  if (isSuccess) return;
  // earnedCoin keeps its value: the failure panel shows it.
  PlayerData::Instance().ChangeCurrencyAmount(saturating::Negate(earnedCoin));
}

void LevelManager::OnLevelStarted() {
  GmClientBridge::StartProgress(PlayerStat::Instance().playerLevel);
}

void LevelManager::OnLevelCompleted(bool success) {
  GmClientBridge::StopProgress(success ? 1 : 0);
}

void LevelManager::OnApplicationPause(bool /*paused*/) {
  TakeBackCoinsAndSave();
}

void LevelManager::OnApplicationQuit() {
  Singleton<LevelManager>::OnApplicationQuit();
  TakeBackCoinsAndSave();
}

void LevelManager::TakeBackCoinsAndSave() {
  // Only the coins of an unfinished level are still provisional.
  if (!_earnedCoinSettled) PlayerData::Instance().ChangeCurrencyAmount(saturating::Negate(earnedCoin));
  // Pause and resume both come here. With 75 earned, the first call subtracts 75 and the next one
  // subtracts 0.
  earnedCoin = 0;
  PlayerData::Instance().SaveStats();
}
