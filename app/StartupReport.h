// Watches a run for its first frame and its first playable frame (sub-level 1 shown, touch input on)
// and logs how long the start-up took, in one line: from the process start (see ProcessTime) and from
// main(), with the moment the scene had loaded and the moment the first frame was done — run headless,
// drawn and presented in a window — so a slow start shows which part grew. A second line names the
// phases up to the first frame.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/core/Event.h"

namespace curvekick {

class StartupReport {
 public:
  // `windowed`: the first frame counts once it is presented, not once it has run.
  explicit StartupReport(bool windowed = false);

  // The end of a start-up phase ("preference store", "window", ...), for the phase line.
  void PhaseDone(std::string name);
  void SceneLoaded();
  // Called after every frame has run; true from the first playable frame on.
  bool AfterFrame(long frame);
  // Called after every frame has been presented (headless: right after AfterFrame); logs the
  // start-up lines once both the first frame and the first playable frame are done.
  void FramePresented(long frame);
  // The level is playable and the fader's cover has gone: what a player sees first.
  static bool ScreenIsClear();

 private:
  platform::Subscription _subLevelLoaded;
  std::vector<std::pair<std::string, double>> _phases;  // name, seconds after main at its end
  bool _windowed;
  double _sceneLoadedSeconds = 0.0;
  double _firstFrameSeconds = -1.0;
  double _playableSeconds = -1.0;
  long _playableFrame = 0;
  bool _subLevelShown = false;
  bool _reported = false;
};

}  // namespace curvekick
