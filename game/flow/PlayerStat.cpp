/*
 * Moves the five player values between the preference store and one process-wide record.
 * InitiliazeStats fills the fields; the Save methods write to the store and leave the fields
 * alone, so a caller that wants both must also set the field. Saving the player level can send
 * level-reached events as well.
 */
#include "game/flow/PlayerStat.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "game/common/GameStateOrder.h"
#include "game/flow/GmClientBridge.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/state/ProcessState.h"

namespace {

constexpr std::array<std::int32_t, 3> kMilestoneLevels = {2, 3, 5};
// Must equal the largest entry above, because SavePlayerLevel returns early beyond it: an 8 added
// to the list alone would not be reported.
constexpr std::int32_t kLastMilestoneLevel = 5;
constexpr std::int32_t kFirstLevel = 1;

// A failed write is logged and not passed on, so callers carry on as if it had succeeded.
void WriteInt(const char* key, std::int32_t value) {
  if (!platform::Preferences::SetInt(key, value)) {
    platform::Log::Error(std::string("Could not store ") + key);
  }
}

}  // namespace

PlayerStat& PlayerStat::Instance() {
  static PlayerStat* instance = [] {
    platform::ProcessState::Register({"game.player-stat", kPlayerStatStateOrder, [] { ResetInstance(); }});
    return new PlayerStat();
  }();
  return *instance;
}

void PlayerStat::ResetInstance() {
  // Assigns over the existing object, so references obtained from Instance stay valid.
  Instance() = PlayerStat();
}

void PlayerStat::InitiliazeStats() {
  playerLevel = LoadOrWriteDefault(kPlayerLevelKey, 1, kFirstLevel);
  playerSubLevel = LoadOrWriteDefault(kPlayerSubLevelKey, 1, kFirstLevel);
  // The lowest 32-bit value as the limit lets a negative balance load unchanged, while the levels
  // are held at 1.
  currencyAmount = LoadOrWriteDefault(kCurrencyAmountKey, 0, std::numeric_limits<std::int32_t>::min());
  incomeLevel = LoadOrWriteDefault(kIncomeLevelKey, 1, kFirstLevel);
  ballSpeedLevel = LoadOrWriteDefault(kBallSpeedLevelKey, 1, kFirstLevel);
}

std::int32_t PlayerStat::LoadOrWriteDefault(const char* key, std::int32_t defaultValue, std::int32_t lowest) {
  if (!platform::Preferences::HasKey(key)) WriteInt(key, defaultValue);
  const std::int32_t stored = platform::Preferences::GetInt(key, defaultValue);
  if (stored >= lowest) return stored;
  // Levels count from 1; a lower stored value (a damaged or hand-edited store) plays as the first.
  platform::Log::Warning(std::string("The stored \"") + key + "\" is " + std::to_string(stored) + ", below " +
                         std::to_string(lowest) + "; it is read as " + std::to_string(lowest));
  // The store is not corrected here: a level stored as -3 plays as 1 and stays -3 until the next
  // save.
  return lowest;
}

void PlayerStat::SavePlayerLevel(std::int32_t toSet) {
  // The field, not toSet: while the stats still show level 1, every save reports level 1 again.
  if (playerLevel == 1) SendLevelReached(1);
  WriteInt(kPlayerLevelKey, toSet);
  if (toSet > kLastMilestoneLevel) return;
  // Saving 3 reports 3, and saving it again reports it again; 4 passes the limit above but is not
  // listed. Going from 1 to 2 with the field still at 1 reports both.
  if (std::find(kMilestoneLevels.begin(), kMilestoneLevels.end(), toSet) != kMilestoneLevels.end()) {
    SendLevelReached(toSet);
  }
}

void PlayerStat::SavePlayerSubLevel(std::int32_t toSet) {
  WriteInt(kPlayerSubLevelKey, toSet);
}
void PlayerStat::SaveCurrencyAmount(std::int32_t toSet) {
  WriteInt(kCurrencyAmountKey, toSet);
}
void PlayerStat::SaveIncomeLevel(std::int32_t toSet) {
  WriteInt(kIncomeLevelKey, toSet);
}
void PlayerStat::SaveBallSpeedLevel(std::int32_t toSet) {
  WriteInt(kBallSpeedLevelKey, toSet);
}

void PlayerStat::SendLevelReached(std::int32_t level) {
  GmClientBridge::SendLevelReachedEvent(level);
}
