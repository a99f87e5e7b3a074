/*
 * Runs the frame loop against a fake host and the fixture's manual clock, so end reasons, frame
 * counts and pacing can be checked without real waiting. The loop asks the host for events and
 * presentation, and asks the sleeper for waits. The sleeper notes each wait and moves the same
 * clock the loop reads, so virtual time passes only through it. Target frame rates are set before
 * the loop is built.
 */
#include "app/MainLoop.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/time/Time.h"
#include "tests/support/EngineFixture.h"

using curvekick::FrameHost;
using curvekick::MainLoop;
using platform::Time;

namespace {

class CountingHost final : public FrameHost {
 public:
  int closeAfterFrames = -1;
  int pumped = 0;
  int presented = 0;
  // A negative limit short-circuits, so the host stays open and pumped is not counted. With a
  // limit of 2 the calls return true, true, false.
  bool PumpEvents() override { return closeAfterFrames < 0 || pumped++ < closeAfterFrames; }
  void Present() override { ++presented; }
  bool PresentWaitsForVSync() const override { return false; }
};

class MainLoopTest : public ck::test::EngineFixture {
 protected:
  // Sleeping moves the manual clock, as a real sleep moves the system clock.
  platform::FrameRateLimiter::Sleeper Sleeper() {
    // The lambda captures the fixture, which outlives the loops built in the test bodies. Without
    // the clock advance, RealTime could not match the summed sleeps.
    return [this](double seconds) {
      sleeps.push_back(seconds);
      clock->Advance(seconds);
    };
  }
  std::vector<double> sleeps;
  CountingHost host;
};

}  // namespace

TEST_F(MainLoopTest, RunsTheFrameBudgetPacedToTheTargetFrameRate) {
  Time::SetTargetFrameRate(50);
  MainLoop loop(host, *clock, Sleeper());
  EXPECT_EQ(loop.Run(5, {}), MainLoop::EndReason::FrameBudgetSpent);
  EXPECT_EQ(loop.FramesRun(), 5);
  EXPECT_EQ(Time::FrameCount(), 5);
  EXPECT_EQ(host.presented, 5);
  // The frames themselves take no time on a manual clock, so each wait is a whole frame period.
  double slept = 0;
  for (double s : sleeps) slept += s;
  EXPECT_EQ(sleeps.size(), 4u) << "no sleep before the first frame nor after the last";
  // A period is 1 / 50 = 0.02 s, so the waits add up to 0.08 s.
  EXPECT_NEAR(slept, 4 * 0.02, 1e-9) << "five frames at 50 per second span four periods";
  EXPECT_NEAR(Time::RealTime(), slept, 1e-9);
}

TEST_F(MainLoopTest, UnlimitedFrameRateNeverSleeps) {
  Time::SetTargetFrameRate(-1);
  MainLoop loop(host, *clock, Sleeper());
  loop.Run(20, {});
  EXPECT_EQ(Time::FrameCount(), 20);
  double slept = 0;
  for (double s : sleeps) slept += s;
  EXPECT_EQ(slept, 0.0);
}

TEST_F(MainLoopTest, QuitRequestAndClosedHostEndTheLoopBeforeTheNextFrame) {
  MainLoop loop(host, *clock, Sleeper());
  int checks = 0;
  // The counter passes 3 on the fourth check, so three frames run and the fourth is refused before
  // it starts.
  EXPECT_EQ(loop.Run(std::nullopt, [&] { return ++checks > 3; }), MainLoop::EndReason::QuitRequested);
  EXPECT_EQ(loop.FramesRun(), 3);

  // Pumped is still 0 here, because the first loop ran with the negative limit, so the second loop
  // gets its full two frames.
  host.closeAfterFrames = 2;
  MainLoop second(host, *clock, Sleeper());
  EXPECT_EQ(second.Run(std::nullopt, {}), MainLoop::EndReason::HostClosed);
  EXPECT_EQ(second.FramesRun(), 2);

  MainLoop none(host, *clock, Sleeper());
  // The host already reports closed at this point, so the expected reason also shows that a spent
  // budget takes precedence over a closed host.
  EXPECT_EQ(none.Run(0, {}), MainLoop::EndReason::FrameBudgetSpent);
  EXPECT_EQ(none.FramesRun(), 0);
}

TEST_F(MainLoopTest, HooksSurroundEachFrameAndCanEndTheRunAfterPresenting) {
  MainLoop loop(host, *clock, Sleeper());
  std::vector<long> before, after, presented;
  loop.SetHooks({[&](long frame) {
                   before.push_back(frame);
                   // Hook frame numbers start at 1 while FrameCount is still 0 before the first
                   // frame, hence the difference of one.
                   EXPECT_EQ(Time::FrameCount(), frame - 1) << "before the frame runs";
                 },
                 [&](long frame) {
                   after.push_back(frame);
                   EXPECT_EQ(host.presented, frame - 1) << "after the frame, before it is shown";
                   return frame < 3;
                 },
                 [&](long frame) {
                   presented.push_back(frame);
                   EXPECT_EQ(host.presented, frame) << "after it is shown";
                 }});
  // The budget of 10 is not reached: the second hook returns false at frame 3, which gives
  // Finished instead of FrameBudgetSpent.
  EXPECT_EQ(loop.Run(10, {}), MainLoop::EndReason::Finished);
  EXPECT_EQ(before, (std::vector<long>{1, 2, 3}));
  EXPECT_EQ(after, (std::vector<long>{1, 2, 3}));
  EXPECT_EQ(presented, (std::vector<long>{1, 2, 3}));
  EXPECT_EQ(host.presented, 3) << "the last frame is still presented";
}

TEST_F(MainLoopTest, UnpacedLoopNeverSleeps) {
  Time::SetTargetFrameRate(30);
  MainLoop loop(host, *clock, Sleeper());
  loop.SetPaced(false);
  loop.Run(10, {});
  EXPECT_EQ(Time::FrameCount(), 10);
  // Stricter than the unlimited case, which sums the sleeps and so tolerates calls of zero length.
  // Here the sleeper must not be called at all.
  EXPECT_TRUE(sleeps.empty());
}
