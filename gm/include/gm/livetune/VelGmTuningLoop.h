// A caller of the live tune's snapshot loop, for hosts that want the quality tuned on the device:
// once the client is initialized and the live tune has applied its starting setting, it measures the
// current setting (TakeSnapshot), lets the live tune move on (ApplyResult), waits for the new setting
// to settle, and goes round again until tuning completes. Nothing starts it by default; the game
// starts it when asked to on its command line.
//
// Frame-loop thread only; runs as one keyed routine of the routine manager.
#pragma once

#include <functional>

#include "gm/log/VelLog.h"
#include "platform/routine/Routine.h"

namespace ZintarGM {

class VelGmTuningLoop {
 public:
  struct Options {
    int snapshotSeconds = 2;     // length of one measurement
    float settleSeconds = 1.0f;  // real seconds between a change and the next measurement
    int maxRounds = 20;          // the loop ends by itself well before; this only bounds a bad case
    // Called when the loop ends with tuning complete (now, or already on an earlier run), with the
    // final setting.
    std::function<void(int qualitySetting)> finished;
  };

  static constexpr const char* kRoutineKey = "VelGmTuningLoop";

  // Starts the loop unless it already runs.
  static void Start(Options options);
  static void Start() { Start(Options{}); }
  static bool IsRunning();

  static inline ZintarLog::VelLog Log{"VelGmTuningLoop", ZintarLog::DebugLevels::Info};

 private:
  static platform::Routine LoopRoutine(Options options);
};

}  // namespace ZintarGM
