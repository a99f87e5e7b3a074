/*
 * Measures elapsed seconds over any number of start and stop spans, using a replaceable time
 * source that defaults to the steady clock.
 */
#include "platform/device/Stopwatch.h"

#include <chrono>
#include <utility>

namespace platform {

double Stopwatch::SteadyNowSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Stopwatch::Stopwatch() : Stopwatch(&Stopwatch::SteadyNowSeconds) {}

Stopwatch::Stopwatch(TimeSource now) : _now(std::move(now)) {}

Stopwatch Stopwatch::StartNew() {
  Stopwatch stopwatch;
  stopwatch.Start();
  return stopwatch;
}

void Stopwatch::Start() {
  // Starting again while running must not move the start time, or the span so far would be lost.
  if (_running) return;
  _running = true;
  _startedAt = _now();
}

void Stopwatch::Stop() {
  if (!_running) return;
  // Spans add up: running from 10 to 12 and from 20 to 23 gives 5 seconds.
  _accumulated += _now() - _startedAt;
  _running = false;
}

void Stopwatch::Reset() {
  _running = false;
  _accumulated = 0.0;
}

void Stopwatch::Restart() {
  Reset();
  Start();
}

double Stopwatch::ElapsedSeconds() const {
  if (!_running) return _accumulated;
  return _accumulated + (_now() - _startedAt);
}

}  // namespace platform
