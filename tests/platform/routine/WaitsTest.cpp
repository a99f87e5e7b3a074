/*
 * Checks in which frame, and in which phase of it, each kind of wait lets its routine go on. Most
 * tests start a small routine that notes the frame number when it resumes, run frames of 0.1 s and
 * compare. The tables and comments count from a start before frame 1, so a wait of 0.3 s ends in
 * frame 3. Waits on conditions and operations are checked against flags that the test flips
 * between frames.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/routine/Routine.h"
#include "platform/routine/RoutineScheduler.h"
#include "tests/platform/routine/FrameLoopFixture.h"

namespace platform {
namespace {

using testing::CountFrames;
using ::testing::ElementsAre;
using testing::Trace;

class WaitsTest : public testing::FrameLoopFixture {};

// The wait is taken by value, so it lives in the routine's frame for as long as the routine is
// suspended.
Routine AwaitOnce(Wait wait, long* resumedAtFrame) {
  co_await wait;
  *resumedAtFrame = Time::FrameCount();
}

// Frames of 0.1 s; which frame resumes a routine started before frame 1.
struct TimedCase {
  const char* name;
  Wait wait;
  float timeScale;
  long expectedFrame;  // -1: still waiting after 20 frames
};

TEST_F(WaitsTest, TimedWaitsResumeInTheFirstFrameTheirTimeHasCome) {
  // Half speed adds 0.05 s of scaled time a frame, so 0.3 s takes 6 frames. A wait of 0 s still
  // costs one frame, because waiting always suspends until a later phase.
  const TimedCase cases[] = {
      {"next frame", NextFrame{}, 1.0f, 1},
      {"scaled 0.3 s", WaitSeconds{0.3f}, 1.0f, 3},
      {"scaled 0.3 s at half speed", WaitSeconds{0.3f}, 0.5f, 6},
      {"scaled 0.3 s at scale 0", WaitSeconds{0.3f}, 0.0f, -1},
      {"scaled 0 s", WaitSeconds{0.0f}, 1.0f, 1},
      {"real 0.3 s", WaitRealSeconds{0.3f}, 1.0f, 3},
      {"real 0.3 s at scale 0", WaitRealSeconds{0.3f}, 0.0f, 3},
      {"real 0.3 s at double speed", WaitRealSeconds{0.3f}, 2.0f, 3},
      {"empty wait counts as next frame", Wait{}, 1.0f, 1},
  };
  for (const TimedCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Comes after SetUp, which resets time and would otherwise undo the choice.
    Time::SetTimeScale(c.timeScale);
    long resumedAt = -1;
    RoutineScheduler::Start(AwaitOnce(c.wait, &resumedAt));
    // Stops at the first frame that resumes the routine; the limit of 20 bounds the case that
    // never does.
    for (int frame = 1; frame <= 20 && resumedAt < 0; ++frame) Frame(0.1);
    EXPECT_EQ(resumedAt, c.expectedFrame);
    EXPECT_EQ(RoutineScheduler::Count(), c.expectedFrame < 0 ? 1u : 0u);
    // Ends the routine still waiting at scale 0 before the local it points to goes out of scope.
    TearDown();
  }
}

TEST_F(WaitsTest, ScaledWaitStopsAtScaleZeroWhileRealWaitGoesOn) {
  long scaledAt = -1;
  long realAt = -1;
  RoutineScheduler::Start(AwaitOnce(WaitSeconds{1.0f}, &scaledAt));
  RoutineScheduler::Start(AwaitOnce(WaitRealSeconds{1.0f}, &realAt));
  Frames(5);  // 0.5 s of both
  Time::SetTimeScale(0.0f);
  Frames(10);  // real time goes on to 1.5 s, scaled time stays at 0.5 s
  EXPECT_EQ(realAt, 10);
  EXPECT_EQ(scaledAt, -1);
  Time::SetTimeScale(1.0f);
  Frames(5);
  // Five frames before the pause and five after it make up the 1 s; the ten paused frames add
  // nothing, so it resumes in frame 5 + 10 + 5 = 20.
  EXPECT_EQ(scaledAt, 20);
}

TEST_F(WaitsTest, WaitSecondsCountsFromTheScaledTimeItBegan) {
  Frames(3);  // scaled time 0.3 s
  long resumedAt = -1;
  // Starts at 0.3 s and is due at 0.55 s, so the first frame past it is the sixth, at 0.6 s.
  // Counted from zero, the wait would already be over.
  RoutineScheduler::Start(AwaitOnce(WaitSeconds{0.25f}, &resumedAt));
  Frames(2);
  EXPECT_EQ(resumedAt, -1);  // 0.5 s < 0.55 s
  Frame();
  EXPECT_EQ(resumedAt, 6);
}

// Two end-of-frame waits in a row must not both end in one phase; the second has to last until the
// end of the next frame.
Routine PhaseOrder(Trace* trace) {
  trace->Add("start");
  co_await EndOfFrame{};
  trace->Add("end of frame");
  co_await NextFrame{};
  trace->Add("next frame");
  co_await EndOfFrame{};
  trace->Add("end of frame");
  co_await EndOfFrame{};
  trace->Add("end of next frame");
}

TEST_F(WaitsTest, NextFrameAndEndOfFrameKeepFrameOrder) {
  Trace trace;
  bool started = false;
  update = [&] {
    trace.Add("update");
    // Started inside frame 1, so its first end-of-frame wait can still end in that same frame. The
    // flag keeps later updates from starting another.
    if (!started) RoutineScheduler::Start(PhaseOrder(&trace));
    started = true;
  };
  lateUpdate = [&] { trace.Add("late update"); };
  Frames(3);
  EXPECT_THAT(trace.lines, ElementsAre("1:update", "1:start", "1:late update", "1:end of frame",  //
                                       "2:update", "2:next frame", "2:late update", "2:end of frame",
                                       "3:update", "3:late update", "3:end of next frame"));
}

// Calls Start while the scheduler is going through its routines, so the list grows in the middle
// of the phase.
Routine StartAnother(int* frames) {
  co_await NextFrame{};
  RoutineScheduler::Start(CountFrames(frames));
}

TEST_F(WaitsTest, RoutineStartedDuringThePhaseIsNotResumedAgainInIt) {
  int frames = 0;
  RoutineScheduler::Start(StartAnother(&frames));
  Frame();
  EXPECT_EQ(frames, 1);  // its first step, inside Start
  Frame();
  EXPECT_EQ(frames, 2);
}

Routine WaitForFlag(std::shared_ptr<int> checks, std::shared_ptr<bool> flag, bool* resumed) {
  // The lambda holds shared copies of the counter and the flag, so they stay alive as long as the
  // condition does.
  WaitUntil until{[checks, flag] {
    ++*checks;
    return *flag;
  }};
  // Hands the condition over by move, whereas the routine below awaits a named object as it is;
  // both forms have to work.
  co_await std::move(until);
  *resumed = true;
}

Routine WaitWhileFlag(std::shared_ptr<bool> flag, bool* resumed) {
  WaitWhile whileSet{[flag] { return *flag; }};
  co_await whileSet;
  *resumed = true;
}

TEST_F(WaitsTest, ConditionsAreCheckedOncePerFrame) {
  auto checks = std::make_shared<int>(0);
  auto flag = std::make_shared<bool>(false);
  auto busy = std::make_shared<bool>(true);
  bool untilResumed = false;
  bool whileResumed = false;
  RoutineScheduler::Start(WaitForFlag(checks, flag, &untilResumed));
  RoutineScheduler::Start(WaitWhileFlag(busy, &whileResumed));
  EXPECT_EQ(*checks, 0);  // not checked at the moment of waiting
  Frames(3);
  // One check for each of the three frames, although the fixture runs two phases in each.
  EXPECT_EQ(*checks, 3);
  EXPECT_FALSE(untilResumed);
  EXPECT_FALSE(whileResumed);
  *flag = true;
  *busy = false;
  // The flags changed between frames, so this frame's check sees them and resumes both routines;
  // it is also the fourth check.
  Frame();
  EXPECT_TRUE(untilResumed);
  EXPECT_TRUE(whileResumed);
  EXPECT_EQ(*checks, 4);
}

class FakeOperation : public AsyncOperation {
 public:
  bool IsDone() const override { return done; }
  bool done = false;
};

Routine AwaitOperation(std::shared_ptr<FakeOperation> operation, long* resumedAt) {
  co_await operation;  // a shared pointer to an operation awaits it directly
  *resumedAt = Time::FrameCount();
}

// Accepts a null operation too, in which case the wait ends in the next frame.
Routine AwaitWrapped(std::shared_ptr<AsyncOperation> operation, long* resumedAt) {
  co_await WaitAsync{std::move(operation)};
  *resumedAt = Time::FrameCount();
}

TEST_F(WaitsTest, WaitAsyncResumesInTheFirstFrameTheOperationIsDone) {
  auto operation = std::make_shared<FakeOperation>();
  long direct = -1;
  long wrapped = -1;
  long none = -1;
  // Two routines wait on the same operation, so its completion must release both in the same
  // frame.
  RoutineScheduler::Start(AwaitOperation(operation, &direct));
  RoutineScheduler::Start(AwaitWrapped(operation, &wrapped));
  RoutineScheduler::Start(AwaitWrapped(nullptr, &none));
  Frames(2);
  EXPECT_EQ(direct, -1);
  EXPECT_EQ(wrapped, -1);
  EXPECT_EQ(none, 1);  // no operation: nothing to wait for
  operation->done = true;
  Frame();
  EXPECT_EQ(direct, 3);
  EXPECT_EQ(wrapped, 3);
}

}  // namespace
}  // namespace platform
