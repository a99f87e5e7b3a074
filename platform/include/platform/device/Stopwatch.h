// A monotonic stopwatch: elapsed time accumulates while it runs and survives stop/start pairs.
#pragma once

#include <functional>

namespace platform {

class Stopwatch {
 public:
  // Seconds on some monotonic clock; the default is the steady clock. Tests pass a fake.
  using TimeSource = std::function<double()>;

  Stopwatch();
  explicit Stopwatch(TimeSource now);

  static Stopwatch StartNew();

  void Start();    // no effect when running
  void Stop();     // no effect when stopped
  void Reset();    // stopped, zero elapsed
  void Restart();  // zero elapsed, running

  bool IsRunning() const { return _running; }
  double ElapsedSeconds() const;

  static double SteadyNowSeconds();

 private:
  TimeSource _now;
  bool _running = false;
  double _startedAt = 0.0;
  double _accumulated = 0.0;
};

}  // namespace platform
