// Clocks the frame loop reads its time from. The frame loop never asks the operating system for the
// time directly, so a test can install a ManualClock and step frames of exact length.
#pragma once

namespace platform {

// A monotonic source of seconds. Only differences between readings mean anything.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double NowSeconds() = 0;
};

// The steady clock of the operating system.
class SystemClock final : public Clock {
 public:
  SystemClock();
  double NowSeconds() override;

 private:
  double _originSeconds;
};

// A clock that moves only when told to; starts at 0.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double startSeconds = 0.0) : _now(startSeconds) {}
  // Negative or non-finite steps are refused (logged): a monotonic clock never goes back.
  void Advance(double seconds);
  void Set(double seconds);
  double NowSeconds() override { return _now; }

 private:
  double _now;
};

}  // namespace platform
