/*
 * Times a progress step and adds up its duration in whole seconds. The stopwatch can be paused and
 * resumed; SaveDuration folds its time into stepDuration and resets it, so that no time counts
 * twice, and Finalize does this after setting the status.
 */
#include "gm/reporting/PlayerProgress.h"

#include <cmath>
#include <utility>

#include "FrameStopwatch.h"

namespace ZintarGM::Models {

PlayerProgress::PlayerProgress() : _stopwatch(NewFrameStopwatch()) {}

PlayerProgress::PlayerProgress(std::string name)
    : stepName(std::move(name)), _stopwatch(NewFrameStopwatch()) {
  _stopwatch.Start();
}

std::string PlayerProgress::Key() const {
  return stepName + std::to_string(status);
}

void PlayerProgress::Pause() {
  _stopwatch.Stop();
}

void PlayerProgress::Resume() {
  _stopwatch.Start();
}

void PlayerProgress::SaveDuration() {
  _stopwatch.Stop();
  stepDuration += RoundSeconds(_stopwatch.ElapsedSeconds());
  _stopwatch.Reset();
}

void PlayerProgress::Finalize(std::int32_t targetStatus) {
  status = targetStatus;
  stepCount = 1;
  SaveDuration();
}

std::int32_t PlayerProgress::RoundSeconds(double seconds) {
  // The default rounding mode rounds to the nearest value, ties to even.
  const float narrowed = static_cast<float>(seconds);
  if (!std::isfinite(narrowed) || narrowed <= 0.0f) return 0;
  const float rounded = std::nearbyint(narrowed);
  // 2147483520 is the largest float below 2^31; stopping here keeps the cast in range.
  if (rounded >= 2147483520.0f) return 2147483647;
  return static_cast<std::int32_t>(rounded);
}

}  // namespace ZintarGM::Models
