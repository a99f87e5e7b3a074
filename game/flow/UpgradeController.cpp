/*
 * Trades wallet coins for upgrade levels held in PlayerData. Both upgrades go through TryIncrease,
 * which checks the level, charges the price, raises the level and then fires that upgrade's event.
 * Listeners can turn the new level into an effect with CoefForLevel.
 */
#include "game/flow/UpgradeController.h"

#include <algorithm>
#include <string>

#include "game/flow/PlayerData.h"
#include "platform/log/Log.h"

bool UpgradeController::TryAndIncreaseIncomeLevel() {
  return TryIncrease(income, PlayerData::Instance().IncomeLevel, IncomeUpgraded);
}

bool UpgradeController::TryAndIncreaseBallSpeedLevel() {
  return TryIncrease(ballSpeed, PlayerData::Instance().BallSpeedLevel, BallSpeedUpgraded);
}

bool UpgradeController::IsIncomeLevelMax() const {
  return PlayerData::Instance().IncomeLevel >= static_cast<std::int32_t>(income.size());
}

bool UpgradeController::IsBallSpeedLevelMax() const {
  return PlayerData::Instance().BallSpeedLevel >= static_cast<std::int32_t>(ballSpeed.size());
}

bool UpgradeController::TryIncrease(const std::vector<UpgradableSkill>& table, std::int32_t& level,
                                    platform::Event<>& upgraded) {
  // A level at or past the table's size has no next entry, so an empty table also refuses the
  // sale.
  if (level >= static_cast<std::int32_t>(table.size())) return false;
  if (level < 0) {
    platform::Log::Error("Upgrade level " + std::to_string(level) + " is outside its table");
    return false;
  }
  // Levels count from 1 and entries from 0, so the current level indexes the next one: at level 2,
  // table[2] holds the price of level 3.
  const UpgradableSkill& next = table[static_cast<size_t>(level)];
  if (!TryPurchase(next.price)) return false;
  ++level;
  // Fired after the increment, so listeners that read the level get the new one.
  upgraded.Invoke();
  return true;
}

bool UpgradeController::TryPurchase(std::int32_t amount) {
  if (CanAfford(amount)) {
    PlayerData::Instance().ChangeCurrencyAmount(-amount);
    return true;
  }
  InsufficientFundOccured.Invoke();
  return false;
}

bool UpgradeController::CanAfford(std::int32_t amount) const {
  return PlayerData::Instance().CurrencyAmount >= amount;
}

float UpgradeController::CoefForLevel(const std::vector<UpgradableSkill>& table, std::int32_t level,
                                      const char* tableName) {
  if (table.empty()) {
    platform::Log::Error(std::string("The ") + tableName + " upgrade table is empty");
    return 0.0f;
  }
  std::int32_t last = static_cast<std::int32_t>(table.size());
  if (level < 1 || level > last) {
    platform::Log::Error(std::string("The ") + tableName + " upgrade level " + std::to_string(level) +
                         " is outside its table of " + std::to_string(last));
    // With five entries, level 9 reads as 5 and level 0 as 1.
    level = std::clamp(level, 1, last);
  }
  return table[static_cast<size_t>(level - 1)].coef;
}
