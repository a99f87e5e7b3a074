// Runs Engine::RunFrame() over and over, paced to Time::TargetFrameRate(), until a frame budget is
// spent, the host closes or a quit is asked for. The caller ends the run (quit, shutdown).
#pragma once

#include <functional>
#include <optional>

#include "app/FrameHost.h"
#include "platform/time/FrameRateLimiter.h"

namespace curvekick {

class MainLoop {
 public:
  enum class EndReason { FrameBudgetSpent, HostClosed, QuitRequested };

  // `sleeper` is the limiter's sleep (a real sleep by default; tests advance a ManualClock).
  MainLoop(FrameHost& host, platform::Clock& clock, platform::FrameRateLimiter::Sleeper sleeper = {});

  // Checked before every frame; true ends the loop.
  EndReason Run(std::optional<long> maxFrames, const std::function<bool()>& quitRequested);

  long FramesRun() const { return _framesRun; }

 private:
  FrameHost& _host;
  platform::FrameRateLimiter _limiter;
  long _framesRun = 0;
};

}  // namespace curvekick
