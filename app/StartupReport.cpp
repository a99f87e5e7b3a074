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

}  // namespace

StartupReport::StartupReport() {
  _subLevelLoaded = LevelController::SubLevelLoaded.SubscribeScoped([this] { _subLevelShown = true; });
}

void StartupReport::SceneLoaded() {
  _sceneLoadedSeconds = ProcessTime::SecondsSinceMain();
}

bool StartupReport::AfterFrame(long frame) {
  if (_reported || !_subLevelShown) return _reported;
  _reported = true;
  const auto sinceStart = ProcessTime::SecondsSinceProcessStart();
  const double sinceMain = ProcessTime::SecondsSinceMain();
  platform::Log::Info("Start-up: first playable frame (frame " + std::to_string(frame) + ") " +
                      (sinceStart ? Milliseconds(*sinceStart) + " after process start, " : std::string()) +
                      Milliseconds(sinceMain) + " after main; scene loaded after " +
                      Milliseconds(_sceneLoadedSeconds));
  return true;
}

bool StartupReport::ScreenIsClear() {
  CrossfadeBehaviour* fader = CrossfadeBehaviour::Instance();
  return !fader || (fader->CoverAlpha() <= 0.0f && !platform::Tweens::IsTweening(fader->Image()));
}

}  // namespace curvekick
