// Level bookkeeping: the drawing permission, the coins earned inside a main level (provisional until
// the level is won), the GM progress record of each main level, and saving the player's data when
// the application is paused, resumed or quits.
#pragma once

#include <vector>

#include "game/common/Singleton.h"
#include "platform/core/Event.h"

class LevelManager : public Singleton<LevelManager> {
 public:
  static constexpr const char* kSceneName = "SampleScene";

  bool canDraw = true;
  int collectableCoef = 25;
  int earnedCoin = 0;
  int winningLevelReward = 40;

  // Reloads the game scene (offered to an interface control).
  void RestartScene();

  // A pickup was collected: its coins go to the wallet at once, provisionally.
  void IncreaseEarnedCoin();
  void SetCanDrawFalse() { canDraw = false; }
  void SetCanDrawTrue() { canDraw = true; }

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  void SubscribeHandlers();
  void ResetEarnedCoin();
  void SetCollectableCoef();
  void HandleEndLevelCoin(bool isSuccess);
  void OnLevelStarted();
  void OnLevelCompleted(bool success);
  void TakeBackCoinsAndSave();

  // Once the main level has ended, its pickup coins are settled: kept for a win, already taken back
  // for a loss. A pause or quit on the level-end panel then leaves the wallet alone.
  bool _earnedCoinSettled = false;
  std::vector<platform::Subscription> _subscriptions;
};
