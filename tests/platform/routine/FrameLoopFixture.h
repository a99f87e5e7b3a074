// A minimal frame loop for routine tests: a manual clock, the frame clock, and the two routine phases
// in frame order, with hooks where the engine's update and late update would run.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/routine/Routine.h"
#include "platform/routine/RoutineScheduler.h"
#include "platform/time/Clock.h"
#include "platform/time/FrameClock.h"
#include "platform/time/Time.h"

namespace platform::testing {

class FrameLoopFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RoutineScheduler::Reset();
    Time::Reset();
    frameClock.Restart(clock);
  }
  void TearDown() override {
    RoutineScheduler::Reset();
    Time::Reset();
  }

  void Frame(double seconds = 0.1) {
    clock.Advance(seconds);
    frameClock.BeginFrame(clock);
    for (int step : frameClock.FixedStepsDue()) static_cast<void>(step);
    if (update) update();
    RoutineScheduler::RunUpdatePhase();
    if (lateUpdate) lateUpdate();
    RoutineScheduler::RunEndOfFramePhase();
  }
  void Frames(int count, double seconds = 0.1) {
    for (int i = 0; i < count; ++i) Frame(seconds);
  }

  ManualClock clock;
  FrameClock frameClock;
  std::function<void()> update;      // frame step 6
  std::function<void()> lateUpdate;  // frame step 9, before the end-of-frame routines
};

// A trace the routines and the loop write to, with the frame number in front of every entry.
struct Trace {
  std::vector<std::string> lines;
  void Add(const std::string& what) { lines.push_back(std::to_string(Time::FrameCount()) + ":" + what); }
};

// Counts the frames it is stepped in, forever.
inline Routine CountFrames(int* frames) {
  for (;;) {
    ++*frames;
    co_await NextFrame{};
  }
}

}  // namespace platform::testing
