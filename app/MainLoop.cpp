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
    if (_paced) _limiter.WaitForNextFrame(_host.PresentWaitsForVSync());
    if (quitRequested && quitRequested()) return EndReason::QuitRequested;
    const long frame = _framesRun + 1;
    if (_hooks.beforeFrame) _hooks.beforeFrame(frame);
    if (!_host.PumpEvents()) return EndReason::HostClosed;
    platform::Engine::RunFrame();
    ++_framesRun;
    const bool goOn = !_hooks.afterFrame || _hooks.afterFrame(frame);
    _host.Present();
    if (_hooks.afterPresent) _hooks.afterPresent(frame);
    if (!goOn) return EndReason::Finished;
  }
}

}  // namespace curvekick
