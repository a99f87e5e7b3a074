// The live player record: progress and wallet while the game runs. One instance for the process,
// created on first use; the level flow fills it from the persisted stats at start-up.
#pragma once

#include <cstdint>

#include "platform/core/Event.h"

class PlayerData {
 public:
  static PlayerData& Instance();
  // Back to the initial values (1, 1, 0, 1, 1); the engine's reset does this too.
  static void ResetInstance();

  std::int32_t PlayerLevel = 1;
  std::int32_t PlayerSubLevel = 1;
  std::int32_t CurrencyAmount = 0;
  std::int32_t IncomeLevel = 1;
  std::int32_t BallSpeedLevel = 1;

  // After CurrencyAmount changed by a delta (shown with animation).
  static inline platform::Event<> CoinChanged;
  // After CurrencyAmount was set to a value (shown without animation).
  static inline platform::Event<> CoinSet;

  // Copies the five persisted stats into the live record.
  void SetStats();
  // Writes the live record to the preference store.
  void SaveStats();

  // Adds `changeAmount` (may be negative), stopping at the ends of the 32-bit range.
  void ChangeCurrencyAmount(std::int32_t changeAmount);
  // The main level after the current one; the last level of the 32-bit range stays the last.
  std::int32_t NextMainLevel() const;
  void SetCoin(std::int32_t amount);
  void ChangeSubLevelTo(std::int32_t newSubLevelNo) { PlayerSubLevel = newSubLevelNo; }
  void ChangeMainLevelTo(std::int32_t newMainLevelNo) { PlayerLevel = newMainLevelNo; }
};
