// Runs Engine::RunFrame() over and over, paced to Time::TargetFrameRate(), until a frame budget is
// spent, the host closes, a quit is asked for or a frame hook says the run is over. The caller ends
// the run (quit, shutdown).
#pragma once

#include <functional>
#include <optional>

#include "app/FrameHost.h"
#include "platform/time/FrameRateLimiter.h"

namespace curvekick {

struct FrameHooks {
  // Before frame `frame` (1 for the first) runs, after the pacing wait.
  std::function<void(long frame)> beforeFrame;
  // After the frame ran and before it is presented; false ends the run once it is presented.
  std::function<bool(long frame)> afterFrame;
  // After the frame was presented.
  std::function<void(long frame)> afterPresent;
};

class MainLoop {
 public:
  enum class EndReason { FrameBudgetSpent, HostClosed, QuitRequested, Finished };

  // `sleeper` is the limiter's sleep (a real sleep by default; tests advance a ManualClock). The
  // limiter reads `clock`, which need not be the engine's clock: a replay runs the game on a manual
  // clock and still paces its frames in real time.
  MainLoop(FrameHost& host, platform::Clock& clock, platform::FrameRateLimiter::Sleeper sleeper = {});

  // Off: frames run back to back (a headless replay, which needs no real time).
  void SetPaced(bool paced) { _paced = paced; }
  void SetHooks(FrameHooks hooks) { _hooks = std::move(hooks); }

  // Checked before every frame; true ends the loop.
  EndReason Run(std::optional<long> maxFrames, const std::function<bool()>& quitRequested);

  long FramesRun() const { return _framesRun; }

 private:
  FrameHost& _host;
  platform::FrameRateLimiter _limiter;
  FrameHooks _hooks;
  bool _paced = true;
  long _framesRun = 0;
};

}  // namespace curvekick
