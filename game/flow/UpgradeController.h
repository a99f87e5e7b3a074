// Sells upgrade levels for coins. The two tables are scene data and never change at run time.
#pragma once

#include <cstdint>
#include <vector>

#include "game/common/Singleton.h"
#include "game/flow/UpgradableSkill.h"
#include "platform/core/Event.h"

class UpgradeController : public Singleton<UpgradeController> {
 public:
  std::vector<UpgradableSkill> income;
  std::vector<UpgradableSkill> ballSpeed;

  static inline platform::Event<> IncomeUpgraded;
  static inline platform::Event<> BallSpeedUpgraded;
  static inline platform::Event<> InsufficientFundOccured;

  bool TryAndIncreaseIncomeLevel();
  bool TryAndIncreaseBallSpeedLevel();
  bool IsIncomeLevelMax() const;
  bool IsBallSpeedLevelMax() const;

  // The coefficient of the entry for `level` (1-based). A level outside the table (a bad store) reads
  // the nearest entry; an empty table reads 0. Both are logged.
  static float CoefForLevel(const std::vector<UpgradableSkill>& table, std::int32_t level,
                            const char* tableName);

 private:
  bool TryIncrease(const std::vector<UpgradableSkill>& table, std::int32_t& level,
                   platform::Event<>& upgraded);
  bool TryPurchase(std::int32_t amount);
  bool CanAfford(std::int32_t amount) const;
};
