/*
 * Holds the process-wide time values and settings behind static calls. FrameClock drives them:
 * BeginFrame once per frame, then EnterFixedStep before each physics step and LeaveFixedStep when
 * stepping is over. Step length, scale, maximum delta and vertical-sync count are checked on the
 * way in, and a refused value leaves the old one in place. Nothing here locks, so concurrent
 * callers would need their own ordering.
 */
#include "platform/time/Time.h"

#include <cmath>
#include <string>

#include "platform/log/Log.h"
#include "platform/state/ProcessState.h"
#include "platform/state/StateOrder.h"

namespace platform {
namespace {

struct TimeState {
  float deltaTime = 0.0f;
  float unscaledDeltaTime = 0.0f;
  double unscaledDeltaSeconds = 0.0;
  float fixedDeltaTime = 0.02f;
  float timeScale = 1.0f;
  double scaledTime = 0.0;
  double realTime = 0.0;
  double fixedTime = 0.0;
  long frameCount = 0;
  bool inFixedStep = false;
  int targetFrameRate = -1;
  int vSyncCount = 1;
  float maximumDeltaTime = 0.3333f;
};

TimeState& State() {
  // A function-local static runs its initializer once, so the reset hook is registered on first
  // use and a single time.
  static TimeState state = [] {
    ProcessState::Register({"platform.time", kTimeStateOrder, [] { Time::Reset(); }});
    return TimeState{};
  }();
  return state;
}

// Kept outside TimeState so that Reset, which replaces the whole state, cannot clear it.
// FrameClock compares it with its own copy to notice a reset.
long& ResetCounter() {
  static long count = 0;
  return count;
}

// Below this a fixed step would make the frame loop spin through thousands of steps per frame.
constexpr float kSmallestFixedStep = 0.0001f;
constexpr int kMaxVSyncCount = 4;

}  // namespace

float Time::DeltaTime() {
  // One call serves frame and physics code: with a 0.016 s frame and a 0.02 s step it gives 0.016
  // outside a step and 0.02 inside.
  return State().inFixedStep ? State().fixedDeltaTime : State().deltaTime;
}
float Time::UnscaledDeltaTime() {
  return State().unscaledDeltaTime;
}
double Time::UnscaledDeltaSeconds() {
  return State().unscaledDeltaSeconds;
}
float Time::FixedDeltaTime() {
  return State().fixedDeltaTime;
}

void Time::SetFixedDeltaTime(float seconds) {
  if (!std::isfinite(seconds) || seconds < kSmallestFixedStep) {
    Log::Warning("Time: fixed step " + std::to_string(seconds) + " refused; it stays " +
                 std::to_string(State().fixedDeltaTime));
    return;
  }
  State().fixedDeltaTime = seconds;
}

float Time::TimeScale() {
  return State().timeScale;
}

void Time::SetTimeScale(float scale) {
  if (!std::isfinite(scale) || scale < 0.0f) {
    Log::Warning("Time: time scale " + std::to_string(scale) + " refused; it stays " +
                 std::to_string(State().timeScale));
    return;
  }
  State().timeScale = scale;
}

double Time::ScaledTime() {
  return State().scaledTime;
}
double Time::RealTime() {
  return State().realTime;
}
double Time::FixedTime() {
  return State().fixedTime;
}
long Time::FrameCount() {
  return State().frameCount;
}
bool Time::InFixedStep() {
  return State().inFixedStep;
}

int Time::TargetFrameRate() {
  return State().targetFrameRate;
}
void Time::SetTargetFrameRate(int fps) {
  // Any value is taken; FrameRateLimiter treats zero and below as no limit.
  State().targetFrameRate = fps;
}
int Time::VSyncCount() {
  return State().vSyncCount;
}

void Time::SetVSyncCount(int count) {
  if (count < 0 || count > kMaxVSyncCount) {
    Log::Warning("Time: vertical-sync count " + std::to_string(count) + " out of 0.." +
                 std::to_string(kMaxVSyncCount) + "; it stays " + std::to_string(State().vSyncCount));
    return;
  }
  State().vSyncCount = count;
}

float Time::MaximumDeltaTime() {
  return State().maximumDeltaTime;
}

void Time::SetMaximumDeltaTime(float seconds) {
  if (!std::isfinite(seconds) || seconds <= 0.0f) {
    Log::Warning("Time: maximum delta " + std::to_string(seconds) + " refused");
    return;
  }
  State().maximumDeltaTime = seconds;
}

void Time::Reset() {
  State() = TimeState{};
  ++ResetCounter();
}

void Time::BeginFrame(double unscaledDelta, double scaledDelta, double realTime) {
  TimeState& state = State();
  state.unscaledDeltaTime = static_cast<float>(unscaledDelta);
  state.unscaledDeltaSeconds = unscaledDelta;
  state.deltaTime = static_cast<float>(scaledDelta);
  state.scaledTime += scaledDelta;
  // Assigned, not summed: FrameClock derives it from its start reading, so rounding does not build
  // up over the frames.
  state.realTime = realTime;
  state.inFixedStep = false;
  ++state.frameCount;
}

void Time::EnterFixedStep(double fixedTime) {
  // FrameClock passes the time at the end of the step: from base 1.00 with 0.02 steps, index 0
  // gives 1.02 and index 1 gives 1.04.
  State().fixedTime = fixedTime;
  State().inFixedStep = true;
}

void Time::LeaveFixedStep() {
  State().inFixedStep = false;
}

long Time::ResetCount() {
  return ResetCounter();
}

}  // namespace platform
