/*
 * Checks routines themselves: stepping by hand, moving, nesting, forwarding and failing. The
 * bodies write to a Trace that puts the frame number before each entry, so one list comparison
 * proves both the order and the frame of every step. Some tests call Step directly, while others
 * hand the routine to the scheduler and let the fixture's frames resume it. The late update hook
 * writes a marker between the two phases, which shows in which of them a routine ran.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/log/Log.h"
#include "platform/routine/Routine.h"
#include "platform/routine/RoutineScheduler.h"
#include "tests/platform/routine/FrameLoopFixture.h"

namespace platform {
namespace {

using testing::CountFrames;
using ::testing::ElementsAre;
using testing::Trace;

class RoutineTest : public testing::FrameLoopFixture {};

Routine ThreeSteps(Trace* trace) {
  trace->Add("one");
  co_await NextFrame{};
  trace->Add("two");
  co_await WaitSeconds{1.0f};
  trace->Add("three");
}

TEST_F(RoutineTest, StepsByHandFromCreationToEnd) {
  Trace trace;
  Routine routine = ThreeSteps(&trace);
  EXPECT_TRUE(routine);
  EXPECT_FALSE(routine.Started());
  EXPECT_TRUE(trace.lines.empty());  // created, not started
  // Before the first step there is no wait to report, and it counts as over, so code that asks
  // IsWaitOver before stepping can also start a routine.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(routine.CurrentWait()));
  EXPECT_TRUE(routine.IsWaitOver());

  // True means the body is suspended at a wait and can be stepped again; false means it has ended.
  EXPECT_TRUE(routine.Step());
  EXPECT_TRUE(std::holds_alternative<NextFrame>(routine.CurrentWait()));
  EXPECT_FALSE(routine.IsWaitOver());
  // Nothing is scheduled here; the frame only moves the frame count on, which is what ends a
  // NextFrame wait.
  Frame();
  EXPECT_TRUE(routine.IsWaitOver());

  EXPECT_TRUE(routine.Step());
  ASSERT_TRUE(std::holds_alternative<WaitSeconds>(routine.CurrentWait()));
  EXPECT_FLOAT_EQ(std::get<WaitSeconds>(routine.CurrentWait()).seconds, 1.0f);

  EXPECT_FALSE(routine.Step());  // Step does not ask whether the wait is over
  EXPECT_TRUE(routine.Done());
  // Stepping an ended routine does nothing. Its wait never counts as over, so a loop that checks
  // the wait first leaves it alone.
  EXPECT_FALSE(routine.Step());
  EXPECT_FALSE(routine.IsWaitOver());
  // The last entry is still in frame 1, although the wait of 1 s had barely begun when the routine
  // was stepped.
  EXPECT_THAT(trace.lines, ElementsAre("0:one", "1:two", "1:three"));
}

TEST_F(RoutineTest, NullRoutineIsInertAndMovesLeaveNull) {
  Routine null;
  EXPECT_FALSE(null);
  EXPECT_TRUE(null.Done());
  EXPECT_FALSE(null.Step());
  EXPECT_TRUE(null.Kind().owner.empty());
  EXPECT_FALSE(RoutineScheduler::Start(std::move(null)).IsRunning());

  Trace trace;
  Routine first = ThreeSteps(&trace);
  // Gets the routine to a real wait, so the move has to carry a suspended frame and not just a
  // fresh one.
  first.Step();
  Routine second = std::move(first);
  EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): moved-from is the null routine
  EXPECT_TRUE(std::holds_alternative<NextFrame>(second.CurrentWait()));
  second = Routine{};  // destroys the suspended frame (ASan checks it is released once)
  EXPECT_FALSE(second);
}

// The name is taken by value so that the frame holds its own copy across waits. With 0 frames the
// loop is skipped and the routine ends without suspending.
Routine Leaf(Trace* trace, std::string name, int frames) {
  for (int i = 0; i < frames; ++i) {
    trace->Add(name + " waits");
    co_await NextFrame{};
  }
  trace->Add(name + " ends");
}

Routine Middle(Trace* trace) {
  trace->Add("middle begins");
  co_await Leaf(trace, "leaf", 2);
  trace->Add("middle after leaf");
  co_await Leaf(trace, "instant", 0);  // ends in its first step: no suspension
  trace->Add("middle ends");
}

Routine Top(Trace* trace) {
  co_await Middle(trace);
  trace->Add("top resumes");
  co_await EndOfFrame{};
  trace->Add("top at end of frame");
}

TEST_F(RoutineTest, NestedChildrenRunToTheirEndAndParentsResumeInTheSameStep) {
  Trace trace;
  // Separates the phases in the trace: entries before it in a frame ran in the update phase,
  // entries after it at the end of the frame.
  lateUpdate = [&] { trace.Add("late update"); };
  RoutineScheduler::Start(Top(&trace));
  Frames(2);
  // Frame 0 has no late update because Start runs outside any frame. In frame 2 one resumption
  // finishes the leaf, passes through the second leaf and the middle, and carries the top on to
  // its own wait.
  EXPECT_THAT(trace.lines,
              ElementsAre("0:middle begins", "0:leaf waits",  //
                          "1:leaf waits", "1:late update",    //
                          "2:leaf ends", "2:middle after leaf", "2:instant ends", "2:middle ends",
                          "2:top resumes", "2:late update", "2:top at end of frame"));
  EXPECT_EQ(RoutineScheduler::Count(), 0u);
}

Routine ChildAtEndOfFrame(Trace* trace) {
  co_await EndOfFrame{};
  trace->Add("child at end of frame");
  co_await NextFrame{};
  trace->Add("child next frame");
}

// Has no wait of its own, so the phase in which it is resumed depends on what its child is waiting
// for at that moment.
Routine ParentOf(Trace* trace) {
  co_await ChildAtEndOfFrame(trace);
  trace->Add("parent resumes");
}

TEST_F(RoutineTest, ChildWaitingForEndOfFrameRunsInTheEndOfFramePhase) {
  Trace trace;
  lateUpdate = [&] { trace.Add("late update"); };
  RoutineScheduler::Start(ParentOf(&trace));
  Frames(2);
  // The child's first wait ends after the late update and its second before it. The parent follows
  // in the same step as the child's end, not a frame later.
  EXPECT_THAT(trace.lines, ElementsAre("1:late update", "1:child at end of frame",  //
                                       "2:child next frame", "2:parent resumes", "2:late update"));
}

// The shape of a registry wrapper: it owns the caller's routine, waits a frame, then steps the
// routine by hand and forwards each wait as its own.
Routine Forwarding(Routine inner, bool* innerEnded) {
  co_await NextFrame{};
  // Step comes first because a routine that has not started has no wait to forward. Each later
  // pass is reached only after the forwarded wait has ended, and a false result means the inner
  // body is finished.
  while (inner.Step()) {
    co_await inner.CurrentWait();
  }
  *innerEnded = true;
}

// Mixes scaled time, a nested child, the end of the frame and real time, so each kind has to
// survive forwarding.
Routine MixedWaits(Trace* trace) {
  trace->Add("begin");
  co_await WaitSeconds{0.2f};
  trace->Add("after scaled");
  co_await Leaf(trace, "child", 1);
  trace->Add("after child");
  co_await EndOfFrame{};
  trace->Add("end of frame");
  co_await WaitRealSeconds{0.3f};
  trace->Add("after real");
}

TEST_F(RoutineTest, ForwardedWaitsBehaveAsTheirOwnAfterTheWrappersFrame) {
  Trace direct;
  RoutineScheduler::Start(MixedWaits(&direct));
  Frames(8);

  // Sets time and the frame count back to the start, so the two traces can be compared entry by
  // entry.
  SetUp();
  Trace forwarded;
  bool ended = false;
  RoutineScheduler::Start(Forwarding(MixedWaits(&forwarded), &ended));
  Frames(9);
  EXPECT_TRUE(ended);
  // The same steps one frame later, since the wrapper waits a frame before the first step.
  ASSERT_EQ(forwarded.lines.size(), direct.lines.size());
  // Adds 1 to the number before the colon and keeps the rest: "2:after scaled" has to appear as
  // "3:after scaled".
  for (size_t i = 0; i < direct.lines.size(); ++i) {
    const std::string& line = direct.lines[i];
    const auto colon = line.find(':');
    EXPECT_EQ(forwarded.lines[i], std::to_string(std::stol(line.substr(0, colon)) + 1) + line.substr(colon));
  }
  // The scaled 0.2 s ends in frame 2, the child takes one frame more, and the real 0.3 s counted
  // from frame 3 ends in frame 6.
  EXPECT_THAT(direct.lines, ElementsAre("0:begin", "2:after scaled", "2:child waits", "3:child ends",
                                        "3:after child", "3:end of frame", "6:after real"));
}

TEST_F(RoutineTest, ForwardingAStoppedWrapperDestroysTheInnerChain) {
  Trace trace;
  bool ended = false;
  RoutineHandle handle = RoutineScheduler::Start(Forwarding(Top(&trace), &ended));
  // The wrapper spends frame 1 on its own wait and then starts the inner routine, whose leaf is at
  // its second wait after frame 2.
  Frames(2);  // inside the nested children now
  RoutineScheduler::Stop(handle);
  EXPECT_FALSE(handle.IsRunning());
  Frames(3);
  // The flag is set after the wrapper's loop, so a stopped wrapper never reaches it.
  EXPECT_FALSE(ended);
  EXPECT_THAT(trace.lines, ElementsAre("1:middle begins", "1:leaf waits", "2:leaf waits"));
}

TEST_F(RoutineTest, KindIsSetAtCreationAndTravelsWithTheRoutine) {
  Trace trace;
  // The name is attached before any step and has to survive a move and the handover to the
  // scheduler, where it is read from the handle.
  Routine named = ThreeSteps(&trace).Named("VelGmSessionReporting", "IntervalRoutine");
  EXPECT_EQ(named.Kind().owner, "VelGmSessionReporting");
  EXPECT_EQ(named.Kind().name, "IntervalRoutine");
  Routine moved = std::move(named);
  EXPECT_EQ(moved.Kind().owner + moved.Kind().name, "VelGmSessionReportingIntervalRoutine");
  RoutineHandle handle = RoutineScheduler::Start(std::move(moved));
  EXPECT_EQ(handle.Kind().name, "IntervalRoutine");
  EXPECT_TRUE(ThreeSteps(&trace).Kind().owner.empty());
  EXPECT_TRUE(ThreeSteps(&trace).Kind().name.empty());
}

// Fails either inside the first step, and so within Start, or in a later phase when the scheduler
// resumes it.
Routine Throws(Trace* trace, bool afterWait) {
  trace->Add("throws begins");
  if (afterWait) co_await NextFrame{};
  throw std::runtime_error("body failed");
}

// A failed child counts as ended: its exception does not reach the parent, which resumes and goes
// on.
Routine SurvivesChildFailure(Trace* trace) {
  co_await Throws(trace, true);
  trace->Add("parent after failed child");
}

Routine ThrowingCondition() {
  // The return type is spelled out because a body that only throws would otherwise deduce void,
  // not the bool a condition needs.
  WaitUntil failing{[]() -> bool { throw std::logic_error("condition failed"); }};
  co_await failing;
}

TEST_F(RoutineTest, AnExceptionIsLoggedAndEndsOnlyItsRoutine) {
  LogCapture log;
  Trace trace;
  int frames = 0;
  RoutineScheduler::Start(CountFrames(&frames));
  EXPECT_FALSE(RoutineScheduler::Start(Throws(&trace, false)).IsRunning());
  RoutineHandle late = RoutineScheduler::Start(Throws(&trace, true));
  RoutineScheduler::Start(SurvivesChildFailure(&trace));
  RoutineHandle condition = RoutineScheduler::Start(ThrowingCondition());
  EXPECT_TRUE(late.IsRunning());
  Frames(2);
  EXPECT_FALSE(late.IsRunning());
  EXPECT_FALSE(condition.IsRunning());
  // One each from the immediate throw, the late throw, the failed child and the condition. The
  // condition fails while it is being checked, outside the routine's body, and still ends only
  // that routine.
  EXPECT_EQ(log.Count(LogChannel::Exception), 4u);
  EXPECT_TRUE(log.Contains(LogChannel::Exception, "body failed"));
  EXPECT_TRUE(log.Contains(LogChannel::Exception, "condition failed"));
  EXPECT_THAT(trace.lines, ElementsAre("0:throws begins", "0:throws begins", "0:throws begins",
                                       "1:parent after failed child"));
  // One step inside Start and one in each of the two frames.
  EXPECT_EQ(frames, 3);  // the healthy routine kept going
  EXPECT_EQ(RoutineScheduler::Count(), 1u);
}

}  // namespace
}  // namespace platform
