// The persisted player record: the five values read from the preference store at start-up, and the
// operations that write them back. `playerLevel` also holds the highest main level reached: the level
// flow raises and saves it at once when a main level is won.
#pragma once

#include <cstdint>

class PlayerStat {
 public:
  static constexpr const char* kPlayerLevelKey = "playerLevel";
  static constexpr const char* kPlayerSubLevelKey = "playerSubLevel";
  static constexpr const char* kCurrencyAmountKey = "currencyAmount";
  static constexpr const char* kIncomeLevelKey = "incomeLevel";
  static constexpr const char* kBallSpeedLevelKey = "ballSpeedLevel";

  static PlayerStat& Instance();
  static void ResetInstance();

  std::int32_t playerLevel = 1;
  std::int32_t playerSubLevel = 1;
  std::int32_t currencyAmount = 0;
  std::int32_t incomeLevel = 1;
  std::int32_t ballSpeedLevel = 1;

  // Writes the default of every absent key, then reads all five.
  void InitiliazeStats();

  // Stores the player level and reports the level-reached milestones.
  void SavePlayerLevel(std::int32_t toSet);
  // Each writes one value; none changes the fields above.
  void SavePlayerSubLevel(std::int32_t toSet);
  void SaveCurrencyAmount(std::int32_t toSet);
  void SaveIncomeLevel(std::int32_t toSet);
  void SaveBallSpeedLevel(std::int32_t toSet);

 private:
  // The stored value of `key` (the default written first when absent), held at `lowest` or above.
  static std::int32_t LoadOrWriteDefault(const char* key, std::int32_t defaultValue, std::int32_t lowest);
  static void SendLevelReached(std::int32_t level);
};
