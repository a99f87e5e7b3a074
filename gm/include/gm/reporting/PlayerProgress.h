// One measured step of the player's progress ("GameStart", or a level "L001"): how many finished runs
// it stands for, the whole seconds they took and their result.
//
// The four public fields are the record's JSON form, in this order. The stopwatch is not stored: a
// record read back from JSON has an idle one and counts again only after Resume(). Durations are
// banked as whole seconds, rounded half to even, each time SaveDuration() runs.
//
// The stopwatch reads the frame loop's real time, so a test's manual clock drives it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/device/Stopwatch.h"

namespace ZintarGM::Models {

class PlayerProgress {
 public:
  std::string stepName;
  std::int32_t stepCount = 0;     // finished runs merged into this record; 0 while running
  std::int32_t stepDuration = 0;  // banked whole seconds
  std::int32_t status = 0;        // 1 succeeded, 0 failed; 0 while running

  // An idle record (records read back from JSON).
  PlayerProgress();
  // A running record of the step.
  explicit PlayerProgress(std::string name);

  // The result key: the step name followed by the status ("L0031", "GameStart1").
  std::string Key() const;

  void Pause();   // stops the clock if it runs
  void Resume();  // starts the clock if it is stopped
  bool IsRunning() const { return _stopwatch.IsRunning(); }
  // Stops the clock and adds its elapsed time, in whole seconds rounded half to even, to
  // stepDuration; the clock is then reset (stopped, zero).
  void SaveDuration();
  // Sets the result, stepCount 1, and banks the duration.
  void Finalize(std::int32_t targetStatus);

  // Whole seconds, half to even, of a duration given in seconds (narrowed to single precision first).
  static std::int32_t RoundSeconds(double seconds);

  template <class F>
  static void Fields(F& fields) {
    fields("stepName", &PlayerProgress::stepName)("stepCount", &PlayerProgress::stepCount)(
        "stepDuration", &PlayerProgress::stepDuration)("status", &PlayerProgress::status);
  }

 private:
  platform::Stopwatch _stopwatch;
};

}  // namespace ZintarGM::Models
