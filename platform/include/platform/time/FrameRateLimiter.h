// Paces a window loop to Time::TargetFrameRate(): called once per frame after presenting, it sleeps
// until the next frame is due. It does nothing when the rate is unlimited (<= 0) or when the buffer
// swap already waits for vertical sync (Time::VSyncCount() > 0 and the swap is synchronised).
#pragma once

#include <functional>

namespace platform {

class Clock;

class FrameRateLimiter {
 public:
  using Sleeper = std::function<void(double seconds)>;

  // `sleeper` defaults to a real sleep of the calling thread; tests pass one that advances a
  // ManualClock.
  explicit FrameRateLimiter(Clock& clock, Sleeper sleeper = {});

  // Returns the seconds slept. A loop that falls behind by more than a frame starts counting afresh
  // instead of rushing frames to catch up.
  double WaitForNextFrame(bool swapWaitsForVSync = false);

  void Reset();

 private:
  Clock& _clock;
  Sleeper _sleeper;
  bool _hasDeadline = false;
  double _nextFrameAt = 0.0;
};

}  // namespace platform
