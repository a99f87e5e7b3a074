// Everything one run of curvekick holds between start-up and shutdown: the pointer feed (window
// touches or a replay) and the recording, the engine's clock, the frame host, the start-up report,
// and what ends the run (frame budget, replay end, screenshot).
//
// A replay runs the game on a manual clock that moves by the recording's frame time before each
// frame, so every frame sees the same time as in any other replay of it; a windowed replay is still
// paced in real time for the eye, a headless one runs its frames back to back.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/AppOptions.h"
#include "app/FrameHost.h"
#include "app/PointerFeed.h"
#include "app/ReplayFile.h"
#include "app/StartupReport.h"
#include "platform/core/Event.h"
#include "platform/time/Clock.h"

namespace platform {
class DebugPanelView;
}

namespace curvekick {

class RunSession {
 public:
  // A screenshot at the first playable frame waits at most this long (real time) for the level and a
  // clear screen, then takes the frame it has.
  static constexpr double kScreenshotWaitSeconds = 10.0;
  // Recordings and replays draw the same random numbers, so a replay repeats the run past the first
  // random effect (a compliment, the coins of a reward). Whatever plays a replay's run (the level
  // bot) seeds with it too.
  static constexpr uint32_t kReplayRandomSeed = 20261223;

  // Failures are reported on `err` as one "curvekick: ..." line each.
  RunSession(const AppOptions& options, std::ostream& err);
  ~RunSession();
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;

  // The steps of a start-up, in this order; each returns the exit code of its failure, or none.
  std::optional<int> ReadReplay();
  // Starts what can be loaded in the background: a window's GL driver, the HTTP stack.
  void PrepareHost();
  void InstallClock();
  std::optional<int> OpenHost();
  std::optional<int> OpenRecording();  // after the host: the picture's size is known then
  // Sound: played aloud in a window, mixed into --audio-capture when asked (headless too).
  std::optional<int> OpenAudio();
  void SceneLoaded() { _startup.SceneLoaded(); }
  // The end of a start-up phase, for the start-up report.
  void PhaseDone(std::string name) { _startup.PhaseDone(std::move(name)); }

  // Runs the main loop; returns the exit code of the run.
  int RunLoop();
  long FramesRun() const { return _framesRun; }
  // The window (and its GL context) goes after the scene it drew, the debug panel just before it.
  void CloseHost();

 private:
  void BeforeFrame(long frame);
  bool AfterFrame(long frame);
  void TakeScreenshot(long frame);
  int FinishRun();
  int Fail(const std::string& message);

  const AppOptions& _options;
  std::ostream& _err;
  std::shared_ptr<platform::SystemClock> _systemClock;
  std::shared_ptr<platform::ManualClock> _replayClock;
  double _replayFrameSeconds = 1.0 / 60;
  PointerFeed _feed;
  ReplayRecorder _recorder;
  std::unique_ptr<FrameHost> _host;                      // after the feed: the window's touches go to it
  std::unique_ptr<platform::DebugPanelView> _panelView;  // windowed runs; drawn over the game
  platform::Subscription _panelInputs;                   // recorded when recording
  StartupReport _startup;
  std::optional<long> _frameBudget;
  long _framesRun = 0;
  bool _screenshotDone = false;
  bool _screenshotWritten = false;
};

}  // namespace curvekick
