// Watches a run for its first playable frame (sub-level 1 shown, touch input on) and logs how long
// the start-up took: from the process start (the kernel's record) and from main(), with the moment
// the scene had loaded, so a slow start shows which part grew.
#pragma once

#include "platform/core/Event.h"

namespace curvekick {

class StartupReport {
 public:
  StartupReport();

  void SceneLoaded();
  // Called after every frame; true from the first playable frame on (logged once).
  bool AfterFrame(long frame);
  // The level is playable and the fader's cover has gone: what a player sees first.
  static bool ScreenIsClear();

 private:
  platform::Subscription _subLevelLoaded;
  double _sceneLoadedSeconds = 0.0;
  bool _subLevelShown = false;
  bool _reported = false;
};

}  // namespace curvekick
