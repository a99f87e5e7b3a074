/*
 * Drives the scheduler through a manual frame loop and checks when routines are started, resumed,
 * stopped and destroyed. The routines report through pointers to counters and flags in the test
 * body, so a test can tell a routine that is merely no longer resumed from one whose frame is
 * gone. Start runs a routine up to its first wait before it returns, which is why counters already
 * stand at 1 before any frame. The scheduler is static, so the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/routine/Routine.h"
#include "platform/routine/RoutineScheduler.h"
#include "tests/platform/routine/FrameLoopFixture.h"

namespace platform {
namespace {

using testing::CountFrames;

class RoutineSchedulerTest : public testing::FrameLoopFixture {};

// Lives in a routine's frame; tells when the frame is destroyed.
struct Sentinel {
  // Must outlive the routine, because the destructor writes through it whenever the frame goes
  // away.
  bool* destroyed;
  ~Sentinel() { *destroyed = true; }
};

// Counts before it waits, so steps is 1 after Start and would reach 2 only if the wait of 10 s ran
// out.
Routine WaitsForever(bool* destroyed, int* steps) {
  Sentinel sentinel{destroyed};
  for (;;) {
    ++*steps;
    co_await WaitSeconds{10.0f};
  }
}

// The sentinel sits in the child's frame, so its flag is set only if ending the parent also tears
// down the child.
Routine WaitsInChild(bool* destroyed, int* steps) {
  co_await WaitsForever(destroyed, steps);
}

TEST_F(RoutineSchedulerTest, StopWhileWaitingDestroysTheFrameAtOnce) {
  for (bool inChild : {false, true}) {
    SCOPED_TRACE(inChild ? "waiting in a child" : "waiting itself");
    bool destroyed = false;
    int steps = 0;
    RoutineHandle handle = RoutineScheduler::Start(inChild ? WaitsInChild(&destroyed, &steps)
                                                           : WaitsForever(&destroyed, &steps));
    EXPECT_TRUE(handle.IsRunning());
    EXPECT_EQ(steps, 1);
    Frame();
    RoutineScheduler::Stop(handle);
    // No frame runs between Stop and this check, so the frame has to be destroyed inside Stop
    // itself.
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(RoutineScheduler::Count(), 0u);
    // 200 frames of 0.1 s are 20 s, twice the wait.
    Frames(200);  // long past its wait: never resumed
    EXPECT_EQ(steps, 1);
    RoutineScheduler::Stop(handle);  // a second stop is ignored
  }
}

// Holds the routine's own handle, which only exists once Start has returned.
struct SelfStop {
  RoutineHandle handle;
  bool destroyed = false;
  bool resumedAfterStop = false;
};

// Start runs the first step before its result is assigned to state->handle, so the routine waits a
// frame before it uses the handle. The stop cannot destroy a frame that is still executing; the
// body runs on to its next wait and ends there.
Routine StopsItself(SelfStop* state) {
  Sentinel sentinel{&state->destroyed};
  co_await NextFrame{};
  RoutineScheduler::Stop(state->handle);
  co_await NextFrame{};
  state->resumedAfterStop = true;
}

// Takes a pointer because the other routine starts later; the handle is read a frame after this
// routine begins.
Routine StopsOther(RoutineHandle* other) {
  co_await NextFrame{};
  RoutineScheduler::Stop(*other);
}

TEST_F(RoutineSchedulerTest, StopFromInsideARoutineTakesEffectAfterItsStep) {
  SelfStop self;
  self.handle = RoutineScheduler::Start(StopsItself(&self));
  Frame();
  EXPECT_TRUE(self.destroyed);
  EXPECT_FALSE(self.handle.IsRunning());
  Frame();
  EXPECT_FALSE(self.resumedAfterStop);

  // A routine later in the same phase, stopped by an earlier one, is not resumed in that phase.
  int frames = 0;
  RoutineHandle counter;
  // Start order decides resume order, so the stopper runs before the counter in the same phase.
  // The counter keeps the 1 from its first step.
  RoutineScheduler::Start(StopsOther(&counter));
  counter = RoutineScheduler::Start(CountFrames(&frames));
  Frame();
  EXPECT_EQ(frames, 1);
  EXPECT_FALSE(counter.IsRunning());
}

TEST_F(RoutineSchedulerTest, ExpiredOwnerTokenEndsTheRoutineSilently) {
  for (bool inChild : {false, true}) {
    SCOPED_TRACE(inChild ? "waiting in a child" : "waiting itself");
    // The frame counter of the previous round never ends, so without this reset the second round
    // would count two routines instead of one.
    SetUp();
    auto owner = std::make_shared<int>(0);
    bool destroyed = false;
    int steps = 0;
    RoutineHandle handle = RoutineScheduler::Start(
        inChild ? WaitsInChild(&destroyed, &steps) : WaitsForever(&destroyed, &steps), owner);
    int frames = 0;
    RoutineScheduler::Start(CountFrames(&frames));  // no owner: unaffected
    Frame();
    EXPECT_TRUE(handle.IsRunning());
    // Drops the last strong reference. The handle and Count treat the routine as ended at once,
    // but its frame survives until the next phase notices the expired owner.
    owner.reset();
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(RoutineScheduler::Count(), 1u);
    Frame();
    EXPECT_TRUE(destroyed);  // dropped by the next phase
    Frames(200);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(frames, 203);  // its first step, then 202 frames
  }
}

TEST_F(RoutineSchedulerTest, RoutineOfAnAlreadyExpiredOwnerNeverRuns) {
  // The shared pointer is a temporary that dies at the end of this statement, so the weak pointer
  // has expired before Start sees it.
  std::weak_ptr<void> expired = std::make_shared<int>(0);
  bool destroyed = false;
  int steps = 0;
  EXPECT_FALSE(RoutineScheduler::Start(WaitsForever(&destroyed, &steps), expired).IsRunning());
  EXPECT_EQ(steps, 0);
  EXPECT_FALSE(destroyed);  // the body never began, so its locals never existed
  EXPECT_EQ(RoutineScheduler::Count(), 0u);
}

TEST_F(RoutineSchedulerTest, StopAllOwnedByStopsOnlyThatOwnersRoutines) {
  auto first = std::make_shared<int>(1);
  auto second = std::make_shared<int>(2);
  int firstFrames = 0;
  int secondFrames = 0;
  RoutineHandle a = RoutineScheduler::Start(CountFrames(&firstFrames), first);
  RoutineHandle b = RoutineScheduler::Start(CountFrames(&firstFrames), first);
  RoutineHandle c = RoutineScheduler::Start(CountFrames(&secondFrames), second);
  // Owners are told apart by address, so the raw pointer is enough to find both routines.
  RoutineScheduler::StopAllOwnedBy(first.get());
  EXPECT_FALSE(a.IsRunning());
  EXPECT_FALSE(b.IsRunning());
  EXPECT_TRUE(c.IsRunning());
  RoutineScheduler::StopAllOwnedBy(nullptr);  // unowned routines are not "owned by null"
  Frame();
  // Two routines share this counter and each added 1 in its first step; a third count would mean a
  // stopped one ran again. The other counter has one first step and one frame.
  EXPECT_EQ(firstFrames, 2);
  EXPECT_EQ(secondFrames, 2);
}

TEST_F(RoutineSchedulerTest, StartSchedulesARoutineSteppedByHandWithoutSteppingItAgain) {
  int frames = 0;
  Routine routine = CountFrames(&frames);
  routine.Step();
  // The routine is already suspended at its first wait. Stepping it again here would count a
  // second time without a frame having passed.
  RoutineHandle handle = RoutineScheduler::Start(std::move(routine));
  EXPECT_EQ(frames, 1);
  EXPECT_TRUE(handle.IsRunning());
  Frame();
  EXPECT_EQ(frames, 2);
}

Routine EndsAtOnce(int* runs) {
  ++*runs;
  co_return;
}

TEST_F(RoutineSchedulerTest, RoutineThatEndsInItsFirstStepLeavesNothingBehind) {
  int runs = 0;
  RoutineHandle handle = RoutineScheduler::Start(EndsAtOnce(&runs));
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_EQ(RoutineScheduler::Count(), 0u);
}

TEST_F(RoutineSchedulerTest, ResetStopsEverythingAndDestroysTheFrames) {
  bool destroyed[3] = {false, false, false};
  int steps = 0;
  auto owner = std::make_shared<int>(0);
  // Covers a plain routine, one with both an owner and a child, and another plain one, so Reset
  // has to clear them all regardless of shape.
  RoutineHandle handles[3] = {
      RoutineScheduler::Start(WaitsForever(&destroyed[0], &steps)),
      RoutineScheduler::Start(WaitsInChild(&destroyed[1], &steps), owner),
      RoutineScheduler::Start(WaitsForever(&destroyed[2], &steps)),
  };
  EXPECT_EQ(RoutineScheduler::Count(), 3u);
  RoutineScheduler::Reset();
  EXPECT_EQ(RoutineScheduler::Count(), 0u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(destroyed[i]);
    EXPECT_FALSE(handles[i].IsRunning());
  }
}

TEST_F(RoutineSchedulerTest, ManyRoutinesAreResumedInStartOrder) {
  std::vector<int> order;
  struct Recorder {
    // The arguments are copied into the routine's frame and stay valid across waits. Waiting
    // before recording means Start itself adds nothing to the order.
    static Routine Body(std::vector<int>* order, int id) {
      for (;;) {
        co_await NextFrame{};
        order->push_back(id);
      }
    }
  };
  for (int id = 0; id < 5; ++id) RoutineScheduler::Start(Recorder::Body(&order, id));
  // Stopped between two others before any frame runs, so 99 must not appear and its removal must
  // not disturb the order of 4 and 5.
  RoutineHandle middle = RoutineScheduler::Start(Recorder::Body(&order, 99));
  RoutineScheduler::Stop(middle);
  RoutineScheduler::Start(Recorder::Body(&order, 5));
  Frames(2);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace platform
