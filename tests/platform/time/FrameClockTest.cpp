/*
 * Turns readings of a hand-advanced clock into the static Time values and checks the deltas,
 * running totals, frame count and fixed steps that come out. A frame is advance the clock, begin
 * the frame, then walk the fixed steps due, and the fixture's Frame does these in that order. Time
 * is shared by the whole process, so the fixture resets it around each test. The last tests need
 * no frames: they check which settings Time refuses and that clocks do not run backward.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/log/Log.h"
#include "platform/time/Clock.h"
#include "platform/time/FrameClock.h"
#include "platform/time/Time.h"

namespace platform {
namespace {

class FrameClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    // Takes the present reading as the previous frame, so the first Frame measures its full
    // length; a clock that was never restarted would give 0 there.
    frameClock.Restart(clock);
  }
  void TearDown() override { Time::Reset(); }

  // One frame of `seconds`; returns the fixed steps it ran, each as the FixedTime seen inside it.
  std::vector<double> Frame(double seconds) {
    clock.Advance(seconds);
    frameClock.BeginFrame(clock);
    std::vector<double> steps;
    // Walking the range is what enters and leaves each fixed step; the body only observes.
    for (int step : frameClock.FixedStepsDue()) {
      static_cast<void>(step);
      EXPECT_TRUE(Time::InFixedStep());
      // Inside a step DeltaTime reads as the fixed step, whatever the frame's own length was.
      EXPECT_FLOAT_EQ(Time::DeltaTime(), Time::FixedDeltaTime());
      steps.push_back(Time::FixedTime());
    }
    EXPECT_FALSE(Time::InFixedStep());
    return steps;
  }

  ManualClock clock;
  FrameClock frameClock;
};

TEST_F(FrameClockTest, FrameAdvancesDeltasTimesAndCount) {
  EXPECT_EQ(Time::FrameCount(), 0);
  Frame(0.05);
  Time::SetTimeScale(0.5f);
  Frame(0.1);
  EXPECT_EQ(Time::FrameCount(), 2);
  EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.1f);
  EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.05f);
  // 0.05 at scale 1 plus 0.1 at scale 0.5 gives 0.1, while real time below adds the unscaled 0.05
  // and 0.1.
  EXPECT_NEAR(Time::ScaledTime(), 0.1, 1e-9);
  EXPECT_NEAR(Time::RealTime(), 0.15, 1e-9);
  Time::SetTimeScale(0.0f);
  Frame(0.2);
  EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.0f);
  EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.2f);
  EXPECT_NEAR(Time::ScaledTime(), 0.1, 1e-9);
  EXPECT_NEAR(Time::RealTime(), 0.35, 1e-9);
}

TEST_F(FrameClockTest, FixedStepsConsumeScaledTimeAndCarryTheRemainder) {
  const std::vector<double> first = Frame(0.05);  // 2 steps, 0.01 carried
  ASSERT_EQ(first.size(), 2u);
  EXPECT_NEAR(first[0], 0.02, 1e-6);
  EXPECT_NEAR(first[1], 0.04, 1e-6);
  EXPECT_NEAR(frameClock.Accumulated(), 0.01, 1e-6);
  const std::vector<double> second = Frame(0.05);  // 0.06: 3 steps, nothing left
  ASSERT_EQ(second.size(), 3u);
  EXPECT_NEAR(second[2], 0.10, 1e-6);
  EXPECT_NEAR(frameClock.Accumulated(), 0.0, 1e-6);
  EXPECT_EQ(Frame(0.015).size(), 0u);  // below one step
  EXPECT_NEAR(Time::FixedTime(), 0.10, 1e-6);
  // The 0.015 left over from the frame before plus 0.005 makes one whole step of 0.02.
  EXPECT_EQ(Frame(0.005).size(), 1u);

  Time::SetTimeScale(0.0f);
  EXPECT_EQ(Frame(1.0).size(), 0u);  // frozen game time runs no physics
  Time::SetTimeScale(2.0f);
  // 0.05 s at double scale is 0.1 s of game time, which holds five steps of 0.02.
  EXPECT_EQ(Frame(0.05).size(), 5u);
}

TEST_F(FrameClockTest, ExactStepsAtSixtyFramesASecondDoNotDrift) {
  // 1/60 as a float is slightly larger than the double 1/60 each frame adds, so a strict
  // comparison would run no step in the first frame and end with 599.
  Time::SetFixedDeltaTime(1.0f / 60.0f);
  size_t steps = 0;
  for (int i = 0; i < 600; ++i) steps += Frame(1.0 / 60.0).size();
  EXPECT_EQ(steps, 600u);
}

TEST_F(FrameClockTest, StallCapsGameTimeButRealTimeStaysReal) {
  Frame(0.1);
  const std::vector<double> steps = Frame(5.0);
  EXPECT_FLOAT_EQ(Time::DeltaTime(), Time::MaximumDeltaTime());
  EXPECT_EQ(steps.size(), 16u);  // (0.1 - 5 * 0.02 + 0.3333) / 0.02
  EXPECT_NEAR(Time::ScaledTime(), 0.1 + 0.3333, 1e-6);
  EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 5.0f);  // a frame-rate reading of this frame is 0.2
  EXPECT_NEAR(Time::RealTime(), 5.1, 1e-9);

  Time::SetTimeScale(2.0f);
  Frame(1.0);
  // The cap is applied before the scale: 1.0 is cut to 0.3333 and then doubled, so DeltaTime may
  // exceed the maximum.
  EXPECT_FLOAT_EQ(Time::DeltaTime(), 2.0f * Time::MaximumDeltaTime());
}

TEST_F(FrameClockTest, CountingLoopAndEarlyBreakLeaveTheFixedStep) {
  clock.Advance(0.06);
  frameClock.BeginFrame(clock);
  {
    // The inner block matters: break skips the end of the walk, so the fixed step stays open until
    // this range is destroyed at the closing brace.
    auto due = frameClock.FixedStepsDue();
    EXPECT_EQ(due.Count(), 3);
    for (int step : due) {
      if (step == 1) break;
    }
    EXPECT_TRUE(Time::InFixedStep());
  }
  EXPECT_FALSE(Time::InFixedStep());
  // The same step opened and closed by hand, for a caller that does not use the range.
  frameClock.BeginFixedStep();
  EXPECT_TRUE(Time::InFixedStep());
  frameClock.EndFixedStep();
  EXPECT_FALSE(Time::InFixedStep());
}

TEST_F(FrameClockTest, RestartsCleanlyAfterResetsAndNewClocks) {
  Frame(0.1);
  // The frame clock keeps its last reading, so the next frame still measures 0.1 while the count
  // and totals begin again from zero.
  Time::Reset();  // without Restart: time zero is the previous frame
  Frame(0.1);
  EXPECT_EQ(Time::FrameCount(), 1);
  EXPECT_NEAR(Time::RealTime(), 0.1, 1e-9);
  EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.1f);

  ManualClock fresh;  // reads 0, below the old clock's last reading
  fresh.Advance(0.05);
  // The reading falls from 0.2 to 0.05. The delta becomes 0 instead of negative, and 0.05 is kept
  // as the new base, so the next frame measures 0.05.
  frameClock.BeginFrame(fresh);
  EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.0f);
  EXPECT_NEAR(Time::RealTime(), 0.1, 1e-9);
  fresh.Advance(0.05);
  frameClock.BeginFrame(fresh);
  EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.05f);

  FrameClock neverRestarted;
  Time::Reset();
  // With no earlier reading to subtract, the first frame has length 0 but is still counted.
  neverRestarted.BeginFrame(fresh);
  EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.0f);
  EXPECT_EQ(Time::FrameCount(), 1);
}

TEST(TimeSettings, DefaultsAndRefusedValues) {
  Time::Reset();
  EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.02f);
  EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
  EXPECT_EQ(Time::TargetFrameRate(), -1);
  EXPECT_FLOAT_EQ(Time::MaximumDeltaTime(), 0.3333f);
  EXPECT_FALSE(Time::InFixedStep());

  // Each of the seven refused calls below logs one warning and leaves the old value standing.
  LogCapture log;
  Time::SetTimeScale(-1.0f);
  // NaN fails every ordered comparison, so a check for negative values alone would let it through.
  Time::SetTimeScale(std::numeric_limits<float>::quiet_NaN());
  Time::SetFixedDeltaTime(0.0f);
  Time::SetFixedDeltaTime(-0.02f);
  Time::SetVSyncCount(-1);
  Time::SetVSyncCount(5);
  Time::SetMaximumDeltaTime(0.0f);
  EXPECT_EQ(log.Count(LogChannel::Warning), 7u);
  EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
  EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.02f);
  EXPECT_FLOAT_EQ(Time::MaximumDeltaTime(), 0.3333f);

  // Zero is a valid time scale, as it freezes game time, but was refused above as a fixed step.
  Time::SetTimeScale(0.0f);
  Time::SetFixedDeltaTime(0.01f);
  Time::SetTargetFrameRate(60);
  Time::SetVSyncCount(0);
  EXPECT_FLOAT_EQ(Time::TimeScale(), 0.0f);
  EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.01f);
  EXPECT_EQ(Time::TargetFrameRate(), 60);
  EXPECT_EQ(Time::VSyncCount(), 0);
  Time::Reset();
  EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
  EXPECT_EQ(Time::TargetFrameRate(), -1);
}

TEST(ManualClockTest, NeverGoesBack) {
  LogCapture log;
  ManualClock clock(2.0);
  clock.Advance(0.5);
  // This and the Set below would both move time backward; each logs an error and the reading stays
  // at 2.5.
  clock.Advance(-1.0);
  clock.Set(1.0);
  EXPECT_DOUBLE_EQ(clock.NowSeconds(), 2.5);
  EXPECT_EQ(log.Count(LogChannel::Error), 2u);
  SystemClock system;
  const double a = system.NowSeconds();
  EXPECT_GE(system.NowSeconds(), a);
}

}  // namespace
}  // namespace platform
