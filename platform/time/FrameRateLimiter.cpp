/*
 * Paces frames by sleeping until a deadline that moves on by one interval per frame. When no
 * target rate is set or the swap already paces, the deadline is dropped, so later pacing starts
 * afresh.
 */
#include "platform/time/FrameRateLimiter.h"

#include <chrono>
#include <thread>

#include "platform/time/Clock.h"
#include "platform/time/Time.h"

namespace platform {
namespace {

void SleepThread(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace

FrameRateLimiter::FrameRateLimiter(Clock& clock, Sleeper sleeper)
    : _clock(clock), _sleeper(sleeper ? std::move(sleeper) : Sleeper(SleepThread)) {}

double FrameRateLimiter::WaitForNextFrame(bool swapWaitsForVSync) {
  const int fps = Time::TargetFrameRate();
  const bool pacedBySwap = swapWaitsForVSync && Time::VSyncCount() > 0;
  if (fps <= 0 || pacedBySwap) {
    _hasDeadline = false;
    return 0.0;
  }
  const double interval = 1.0 / fps;
  const double now = _clock.NowSeconds();
  if (!_hasDeadline || now - _nextFrameAt > interval) {
    // First paced frame, or so far behind that catching up would rush frames: count from now.
    _hasDeadline = true;
    _nextFrameAt = now + interval;
    return 0.0;
  }
  double slept = 0.0;
  if (now < _nextFrameAt) {
    slept = _nextFrameAt - now;
    _sleeper(slept);
  }
  // Counting from the deadline, not from now, keeps the average rate: at 50 fps, a frame due at
  // 1.00 that arrives at 1.005 still gets 1.02 as the next deadline.
  _nextFrameAt += interval;
  return slept;
}

void FrameRateLimiter::Reset() {
  _hasDeadline = false;
}

}  // namespace platform
