/*
 * Checks that the limiter sleeps just long enough to hold the target frame rate. Apart from the
 * last test, its sleep function advances a manual clock, so waits are exact and take no real time.
 * The target rate and vsync count come from the static Time settings, which are reset around each
 * test.
 */
#include <gtest/gtest.h>

#include "platform/time/Clock.h"
#include "platform/time/FrameRateLimiter.h"
#include "platform/time/Time.h"

namespace platform {
namespace {

class FrameRateLimiterTest : public ::testing::Test {
 protected:
  void SetUp() override { Time::Reset(); }
  void TearDown() override { Time::Reset(); }

  // A frame whose work takes `workSeconds`, then the limiter; returns when the next frame begins.
  double RunFrame(double workSeconds, bool swapWaitsForVSync = false) {
    clock.Advance(workSeconds);
    limiter.WaitForNextFrame(swapWaitsForVSync);
    return clock.NowSeconds();
  }

  ManualClock clock;
  // Declared after the clock because members are built in order and the limiter is handed the
  // clock here.
  FrameRateLimiter limiter{clock, [this](double seconds) { clock.Advance(seconds); }};
};

TEST_F(FrameRateLimiterTest, PacesFramesToTheTargetRateWhateverTheWork) {
  Time::SetTargetFrameRate(50);
  // The first wait fixes the start of the 20 ms grid that the later frames are measured against.
  const double start = RunFrame(0.0);
  EXPECT_NEAR(RunFrame(0.005) - start, 0.02, 1e-9);
  EXPECT_NEAR(RunFrame(0.015) - start, 0.04, 1e-9);
  EXPECT_NEAR(RunFrame(0.025) - start, 0.065, 1e-9);  // late by 5 ms: no sleep
  // Work ends at 0.066, so it sleeps 0.014 to reach 0.08; counting from the late frame would give
  // 0.085.
  EXPECT_NEAR(RunFrame(0.001) - start, 0.08, 1e-9);   // back on the grid
}

TEST_F(FrameRateLimiterTest, FarBehindStartsCountingAfresh) {
  Time::SetTargetFrameRate(50);
  RunFrame(0.0);
  const double late = RunFrame(0.5);
  EXPECT_NEAR(RunFrame(0.0) - late, 0.02, 1e-9);  // no burst of unslept frames
}

TEST_F(FrameRateLimiterTest, NoSleepWhenUnlimitedOrPacedBySwap) {
  struct Case {
    int fps;
    int vsync;
    bool swapWaits;
    bool sleeps;
  };
  // The sleep is dropped for vsync only if the count is nonzero and the swap really waits; either
  // one alone still sleeps.
  const Case cases[] = {{-1, 0, false, false},
                        {0, 0, false, false},
                        {60, 1, true, false},
                        {60, 1, false, true},
                        {60, 0, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "fps " << c.fps << " vsync " << c.vsync << " swap " << c.swapWaits);
    Time::SetTargetFrameRate(c.fps);
    Time::SetVSyncCount(c.vsync);
    // Forgets the previous case's schedule, so the first wait below starts a new one.
    limiter.Reset();
    limiter.WaitForNextFrame(c.swapWaits);
    clock.Advance(0.001);
    EXPECT_EQ(limiter.WaitForNextFrame(c.swapWaits) > 0.0, c.sleeps);
  }
}

TEST(FrameRateLimiterRealSleep, SleepsTheCallingThread) {
  Time::Reset();
  Time::SetTargetFrameRate(100);
  SystemClock clock;
  FrameRateLimiter limiter(clock);
  limiter.WaitForNextFrame();
  const double before = clock.NowSeconds();
  limiter.WaitForNextFrame();
  // The frame is 10 ms; asking for only half leaves room for the time between the calls and for
  // timer precision.
  EXPECT_GE(clock.NowSeconds() - before, 0.005);
  Time::Reset();
}

}  // namespace
}  // namespace platform
