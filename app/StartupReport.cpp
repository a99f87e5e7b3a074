/*
 * Gathers times in seconds since main() as the run passes its milestones, then logs them once. The
 * level's event only raises a flag; AfterFrame turns that into the playable time, and
 * FramePresented, which has to follow it for the same frame, logs when the first-frame time is
 * known too. A negative time means the milestone has not been reached.
 */
#include "app/StartupReport.h"

#include <cmath>
#include <string>

#include "app/ProcessTime.h"
#include "game/flow/LevelController.h"
#include "game/ui/CrossfadeBehaviour.h"
#include "platform/log/Log.h"
#include "platform/tween/Tweens.h"

namespace curvekick {
namespace {

std::string Milliseconds(double seconds) {
  return std::to_string(static_cast<long>(std::lround(seconds * 1000.0))) + " ms";
}

// "X ms after process start, " when the process start is known; `sinceMain` is seconds after main().
std::string AfterStart(double sinceMain) {
  const auto mainAt = ProcessTime::MainSecondsAfterProcessStart();
  return mainAt ? Milliseconds(*mainAt + sinceMain) + " after process start, " : std::string();
}

}  // namespace

StartupReport::StartupReport(bool windowed) : _windowed(windowed) {
  _subLevelLoaded = LevelController::SubLevelLoaded.SubscribeScoped([this] { _subLevelShown = true; });
}

void StartupReport::PhaseDone(std::string name) {
  // Stores the end time, not a duration, so phases must be reported in the order they end.
  _phases.emplace_back(std::move(name), ProcessTime::SecondsSinceMain());
}

void StartupReport::SceneLoaded() {
  _sceneLoadedSeconds = ProcessTime::SecondsSinceMain();
  PhaseDone("scene");
}

bool StartupReport::AfterFrame(long frame) {
  // Stamped once: sub-levels loaded later leave the first time and frame number alone.
  if (_playableSeconds < 0.0 && _subLevelShown) {
    _playableSeconds = ProcessTime::SecondsSinceMain();
    _playableFrame = frame;
  }
  return _playableSeconds >= 0.0;
}

void StartupReport::FramePresented(long frame) {
  if (frame == 1) {
    _firstFrameSeconds = ProcessTime::SecondsSinceMain();
    // Added before the report below, so the phase is listed even when frame 1 is already playable.
    PhaseDone(_windowed ? "first frame drawn and presented" : "first frame run");
  }
  // If frame 3 is the first playable one, frames 1 and 2 leave here and frame 3 logs.
  if (_reported || _playableSeconds < 0.0 || _firstFrameSeconds < 0.0) return;
  _reported = true;
  platform::Log::Info("Start-up: first playable frame (frame " + std::to_string(_playableFrame) + ") " +
                      AfterStart(_playableSeconds) + Milliseconds(_playableSeconds) +
                      " after main; scene loaded after " + Milliseconds(_sceneLoadedSeconds) +
                      "; first frame " + (_windowed ? "drawn and presented " : "run ") +
                      AfterStart(_firstFrameSeconds) + Milliseconds(_firstFrameSeconds) + " after main");
  // Each phase as its own duration, the process's time before main() first.
  std::string phases = "Start-up phases:";
  if (const auto mainAt = ProcessTime::MainSecondsAfterProcessStart()) {
    phases += " before main " + Milliseconds(*mainAt) + ",";
  }
  // Ends at 0.2 s and 0.5 s print as 200 ms and 300 ms.
  double previous = 0.0;
  for (const auto& [name, end] : _phases) {
    phases += " " + name + " " + Milliseconds(end - previous) + ",";
    previous = end;
  }
  // Drops the last comma; the list has at least the first-frame phase by now.
  phases.pop_back();
  platform::Log::Info(phases);
}

bool StartupReport::ScreenIsClear() {
  CrossfadeBehaviour* fader = CrossfadeBehaviour::Instance();
  // No fader counts as clear. A transparent one that is still tweening does not, since its cover
  // may be about to rise.
  return !fader || (fader->CoverAlpha() <= 0.0f && !platform::Tweens::IsTweening(fader->Image()));
}

}  // namespace curvekick
