// The client library's watcher of network reachability: class-wide, idle until Initialize, then it
// polls the platform once a second of real time (through the routine manager) for the life of the
// process. It keeps one flag, HasConnection, announces its changes on StatusChanged and runs actions
// once a connection is there. Reachability only says that a network path exists; nothing is probed.
//
// Frame-loop thread only. Engine::Reset returns it to its idle state (tests).
#pragma once

#include <functional>

#include "gm/log/VelLog.h"
#include "platform/core/Event.h"
#include "platform/device/NetworkReachability.h"
#include "platform/routine/Routine.h"

namespace ZintarUtils {

class InternetConnectionController {
 public:
  // Fired with the new value whenever HasConnection changes.
  static inline platform::Event<bool> StatusChanged;
  static inline ZintarLog::VelLog Log{"InternetConnectionController", ZintarLog::DebugLevels::Info};

  // Starts watching; only the first call does anything. Already fires StatusChanged(true) when the
  // device is online at that moment.
  static void Initialize();
  static bool IsInitialized();

  static bool HasConnection();
  // The reachability last read from the platform (not reachable until the first read).
  static platform::Reachability InternetReachability();

  // Runs `action` now when connected; otherwise at the next change to connected. Each call waits on
  // its own, so calls made while offline run in call order.
  static void DoAfterConnectionAvailable(std::function<void()> action);

 private:
  static platform::Routine CheckConnectionRoutine();
  static platform::Routine CheckConnectionBody();
  static void UpdateReachability(platform::Reachability reachability);
  static void SetHasConnection(bool hasConnection);
  static void EnsureResetHook();
};

}  // namespace ZintarUtils
