#include "app/MainLoop.h"

#include <utility>

#include "platform/core/Engine.h"

namespace curvekick {

MainLoop::MainLoop(FrameHost& host, platform::Clock& clock, platform::FrameRateLimiter::Sleeper sleeper)
    : _host(host), _limiter(clock, std::move(sleeper)) {}

MainLoop::EndReason MainLoop::Run(std::optional<long> maxFrames, const std::function<bool()>& quitRequested) {
  for (;;) {
    if (maxFrames && _framesRun >= *maxFrames) return EndReason::FrameBudgetSpent;
    // Waiting before a frame rather than after it paces the first two frames like the rest and
    // never sleeps after the last one.
    _limiter.WaitForNextFrame(_host.PresentWaitsForVSync());
    if (quitRequested && quitRequested()) return EndReason::QuitRequested;
    if (!_host.PumpEvents()) return EndReason::HostClosed;
    platform::Engine::RunFrame();
    ++_framesRun;
    _host.Present();
  }
}

}  // namespace curvekick
