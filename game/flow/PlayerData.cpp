#include "game/flow/PlayerData.h"

#include <algorithm>

#include "game/common/GameStateOrder.h"
#include "game/flow/PlayerStat.h"
#include "game/flow/SaturatingInt.h"
#include "platform/state/ProcessState.h"

PlayerData& PlayerData::Instance() {
  static PlayerData* instance = [] {
    platform::ProcessState::Register({"game.player-data", kPlayerDataStateOrder, [] { ResetInstance(); }});
    return new PlayerData();
  }();
  return *instance;
}

void PlayerData::ResetInstance() {
  Instance() = PlayerData();
}

void PlayerData::SetStats() {
  const PlayerStat& stat = PlayerStat::Instance();
  PlayerLevel = stat.playerLevel;
  PlayerSubLevel = stat.playerSubLevel;
  CurrencyAmount = stat.currencyAmount;
  IncomeLevel = stat.incomeLevel;
  BallSpeedLevel = stat.ballSpeedLevel;
}

void PlayerData::SaveStats() {
  PlayerStat& stat = PlayerStat::Instance();
  // While the level-end panel of a won level is open, PlayerLevel still names the level just won and
  // the stats already hold the next one; the stored level never goes back below the level reached.
  stat.SavePlayerLevel(std::max(PlayerLevel, stat.playerLevel));
  stat.SavePlayerSubLevel(PlayerSubLevel);
  stat.SaveCurrencyAmount(CurrencyAmount);
  stat.SaveIncomeLevel(IncomeLevel);
  stat.SaveBallSpeedLevel(BallSpeedLevel);
}

void PlayerData::ChangeCurrencyAmount(std::int32_t changeAmount) {
  CurrencyAmount = saturating::Add(CurrencyAmount, changeAmount);
  CoinChanged.Invoke();
}

std::int32_t PlayerData::NextMainLevel() const {
  return saturating::Add(PlayerLevel, 1);
}

void PlayerData::SetCoin(std::int32_t amount) {
  CurrencyAmount = amount;
  CoinSet.Invoke();
}
