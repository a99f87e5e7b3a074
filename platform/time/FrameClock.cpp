#include "platform/time/FrameClock.h"

#include <algorithm>

#include "platform/time/Clock.h"
#include "platform/time/Time.h"

namespace platform {
namespace {

// Frame deltas are sums of float-rounded values: without a little slack a 0.06 s accumulation
// could fall a hair short of its third 0.02 s step.
constexpr double kStepSlack = 1e-7;

}  // namespace

void FrameClock::Restart(Clock& clock) {
  _started = true;
  _lastReading = clock.NowSeconds();
  _startReading = _lastReading - Time::RealTime();
  _accumulated = 0.0;
  _timeGeneration = Time::ResetCount();
}

void FrameClock::BeginFrame(Clock& clock) {
  if (!_started) Restart(clock);
  if (_timeGeneration != Time::ResetCount()) {
    // Time was reset without a Restart: time zero is the previous frame.
    _startReading = _lastReading;
    _accumulated = 0.0;
    _timeGeneration = Time::ResetCount();
  }
  const double now = clock.NowSeconds();
  double elapsed = now - _lastReading;
  if (!(elapsed >= 0.0)) {
    // A clock that went back (another clock installed): keep real time continuous from here.
    elapsed = 0.0;
    _startReading = now - Time::RealTime();
  }
  _lastReading = now;

  // A stall must not throw the game forward (or run a burst of physics steps); real time stays real.
  const double capped = std::min(elapsed, static_cast<double>(Time::MaximumDeltaTime()));
  const double scaled = capped * Time::TimeScale();
  Time::BeginFrame(elapsed, scaled, now - _startReading);
  _accumulated += scaled;
}

FrameClock::FixedSteps FrameClock::FixedStepsDue() {
  _fixedStep = Time::FixedDeltaTime();
  _fixedBase = Time::FixedTime();
  int count = 0;
  while (_accumulated + kStepSlack >= _fixedStep) {
    _accumulated -= _fixedStep;
    ++count;
  }
  _accumulated = std::max(_accumulated, 0.0);
  return FixedSteps(this, count);
}

void FrameClock::BeginFixedStep() {
  Time::EnterFixedStep(Time::FixedTime() + Time::FixedDeltaTime());
}

void FrameClock::EndFixedStep() {
  Time::LeaveFixedStep();
}

void FrameClock::EnterStep(int index) {
  Time::EnterFixedStep(_fixedBase + (index + 1) * _fixedStep);
}

int FrameClock::FixedSteps::Iterator::operator*() const {
  _owner->EnterStep(_index);
  return _index;
}

FrameClock::FixedSteps::~FixedSteps() {
  Time::LeaveFixedStep();
}

}  // namespace platform
