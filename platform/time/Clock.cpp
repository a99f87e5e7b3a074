/*
 * Supplies time in seconds from two sources: a steady clock read relative to its own construction,
 * and a hand-driven clock that refuses, with a logged error, moves that are not finite or would go
 * backward.
 */
#include "platform/time/Clock.h"

#include <chrono>
#include <cmath>
#include <string>

#include "platform/log/Log.h"

namespace platform {
namespace {

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

SystemClock::SystemClock() : _originSeconds(SteadySeconds()) {}

double SystemClock::NowSeconds() {
  return SteadySeconds() - _originSeconds;
}

void ManualClock::Advance(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0.0) {
    Log::Error("ManualClock: cannot advance by " + std::to_string(seconds) + " s");
    return;
  }
  _now += seconds;
}

void ManualClock::Set(double seconds) {
  // Setting the current time again is accepted. NaN needs the isfinite test, since NaN < _now is
  // false.
  if (!std::isfinite(seconds) || seconds < _now) {
    Log::Error("ManualClock: cannot go back from " + std::to_string(_now) + " to " + std::to_string(seconds));
    return;
  }
  _now = seconds;
}

}  // namespace platform
