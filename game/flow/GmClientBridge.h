// The three places where the game calls the GM client: starting and stopping the progress record of a
// main level, and the level-reached attribution event. The client installs its operations here when
// it is wired into the process; until then the calls do nothing. The game never depends on the
// client's headers through this seam.
#pragma once

#include <functional>

class GmClientBridge {
 public:
  using LevelCall = std::function<void(int level)>;
  using StatusCall = std::function<void(int status)>;

  static void SetStartProgress(LevelCall call);
  static void SetStopProgress(StatusCall call);
  static void SetSendLevelReachedEvent(LevelCall call);
  // Removes every installed operation.
  static void Clear();

  // Progress record of the main level `level` (1 or more) begins.
  static void StartProgress(int level);
  // The main level ended: status 1 for success, 0 for failure.
  static void StopProgress(int status);
  // Reports "level_reached_{level}" to the attribution service.
  static void SendLevelReachedEvent(int level);
};
