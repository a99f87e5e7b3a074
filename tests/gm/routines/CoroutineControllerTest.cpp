// The routine manager driven through the real frame loop (manual clock, 0.1 s frames unless a test
// says otherwise).
#include "gm/routines/CoroutineController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gm/routines/ActionExtensions.h"
#include "gm/routines/CoroutineWorker.h"
#include "gm/routines/EnumeratorExtensions.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/routine/Waits.h"
#include "platform/time/Time.h"
#include "tests/support/EngineFixture.h"

namespace {

using platform::LogCapture;
using platform::LogChannel;
using platform::Routine;
using ZintarCoroutine::ActionExtensions;
using ZintarCoroutine::CoroutineController;
using ZintarCoroutine::CoroutineWorker;
using ZintarCoroutine::EnumeratorExtensions;
using ZintarCoroutine::VelCoroutine;

// The 0.25 s delays used below fall between two multiples of this frame length, so rounding cannot
// shift the frame in which they end.
constexpr double kFrame = 0.1;
// Must equal the owner and routine name given in Counting, joined with nothing between them;
// change the two together.
const std::string kCountingKey = "TestServiceCountingRoutine";

// Each step counts first and waits afterwards, so n counts need n steps and the routine ends on
// step n + 1. With frames = 3 the counter reads 3 after the third frame, and the end is seen in
// the fourth. The shared pointer is taken by value so that the suspended routine holds its own
// reference.
Routine CountFrames(std::shared_ptr<int> counter, int frames) {
  for (int i = 0; i < frames; ++i) {
    ++*counter;
    co_await platform::NextFrame{};
  }
}

// The default of 1000 frames outlasts every test here, so a routine started without a count is
// still running unless it is stopped or its worker is destroyed.
Routine Counting(std::shared_ptr<int> counter, int frames = 1000) {
  return CountFrames(std::move(counter), frames).Named("TestService", "CountingRoutine");
}

// The counter tells where the body stands: 1 means it is inside the wait, 2 means it ran past it.
Routine WaitRealThenMark(std::shared_ptr<int> marks, float seconds) {
  ++*marks;
  co_await platform::WaitRealSeconds{seconds};
  ++*marks;
}

Routine Child(std::shared_ptr<std::vector<std::string>> trace) {
  trace->push_back("child begins");
  co_await platform::WaitRealSeconds{0.25f};
  trace->push_back("child ends");
}

// Awaiting Child suspends this routine until the child ends, so "parent resumes" can only follow
// "child ends" in the trace. The shared vector keeps the order of both bodies in one list.
Routine Parent(std::shared_ptr<std::vector<std::string>> trace) {
  trace->push_back("parent begins");
  co_await Child(trace);
  trace->push_back("parent resumes");
  co_await platform::NextFrame{};
  trace->push_back("parent ends");
}

// Has no Named call, so GenerateKey finds no owner and gives the empty key.
Routine Unnamed(std::shared_ptr<int> counter) {
  return CountFrames(std::move(counter), 1000);
}

class CoroutineControllerTest : public ck::test::EngineFixture {
 protected:
  // Debug mode is on so that the manager's log lines reach LogCapture. The level starts at
  // Warning, which keeps Info lines out; the tests that look for the override message raise it
  // themselves.
  void SetUp() override {
    EngineFixture::SetUp();
    ZintarLog::VelLog::IsDebugModeOn = true;
    CoroutineController::Log.DebugLevel = ZintarLog::DebugLevels::Warning;
    // Both controller events and the onFinished callbacks write to one list, so a single
    // comparison checks what fired and in which order.
    _started = CoroutineController::CoroutineStarted.SubscribeScoped(
        [this](const CoroutineController::Handle& handle) { events.push_back("started " + handle->Key); });
    _finished = CoroutineController::CoroutineFinished.SubscribeScoped(
        [this](const CoroutineController::Handle& handle, bool stopped) {
          events.push_back((stopped ? "stopped " : "finished ") + handle->Key);
        });
  }
  void TearDown() override {
    // The subscribed lambdas capture this fixture, and the events are static, so the subscriptions
    // have to go before the fixture does. Debug mode and the log level are static too and are put
    // back for the next test.
    _started.Release();
    _finished.Release();
    ZintarLog::VelLog::IsDebugModeOn = false;
    CoroutineController::Log.DebugLevel = ZintarLog::DebugLevels::Warning;
    EngineFixture::TearDown();
  }

  void Frames(int count) { Step(count, kFrame); }

  // An onFinished callback that records its flag in `events`.
  CoroutineController::OnFinished Recorder(std::string name) {
    // The name is captured by value because the callback runs frames after this function has
    // returned.
    return [this, name](bool stopped) { events.push_back(name + (stopped ? "(true)" : "(false)")); };
  }

  std::vector<std::string> events;

 private:
  platform::Subscription _started;
  platform::Subscription _finished;
};

TEST_F(CoroutineControllerTest, RoutineEndingByItselfReportsInOrderAndLeavesTheRegistry) {
  auto counter = std::make_shared<int>(0);
  // Starting only registers the routine and fires the started event; the body takes its first step
  // in the next frame.
  CoroutineController::StartCoroutine(Counting(counter, 3), false, Recorder("onFinished"));
  EXPECT_TRUE(CoroutineController::IsCoroutineRunning(kCountingKey));
  EXPECT_EQ(*counter, 0) << "not advanced in the frame it was started in";
  EXPECT_EQ(events, std::vector<std::string>{"started " + kCountingKey});

  CoroutineWorker& worker = CoroutineWorker::Instance();
  EXPECT_EQ(worker.GetGameObject().Name(), "_CoroutineWorker");
  EXPECT_TRUE(worker.GetGameObject().IsPersistent());
  // The worker keeps its own list of keys next to the controller's registry, and the end of a
  // routine has to clear both.
  EXPECT_EQ(worker.ActiveCoroutines, std::vector<std::string>{kCountingKey});

  // Three frames make the three counts, but the body is then still suspended in its last wait. The
  // fourth frame resumes it, the loop ends, and the entry is removed in that same frame.
  Frames(3);
  EXPECT_EQ(*counter, 3);
  EXPECT_TRUE(CoroutineController::IsCoroutineRunning(kCountingKey));
  Frames(1);
  EXPECT_FALSE(CoroutineController::IsCoroutineRunning(kCountingKey));
  EXPECT_FALSE(CoroutineController::Coroutines.contains(kCountingKey));
  // The routine's own callback comes before the global finished event, and both carry false
  // because nobody stopped it.
  EXPECT_EQ(events, (std::vector<std::string>{"started " + kCountingKey, "onFinished(false)",
                                              "finished " + kCountingKey}));
  EXPECT_TRUE(worker.ActiveCoroutines.empty());
}

TEST_F(CoroutineControllerTest, SecondStartOfOneKindIsRefusedWithoutOverride) {
  auto first = std::make_shared<int>(0);
  auto second = std::make_shared<int>(0);
  CoroutineController::StartCoroutine(Counting(first));
  // Capturing begins after the first start, so the exact list below holds the lines of the refused
  // start alone.
  LogCapture capture;
  CoroutineController::StartCoroutine(Counting(second), false, Recorder("second"));
  EXPECT_EQ(
      capture.Texts(LogChannel::Error),
      std::vector<std::string>{"[CoroutineController] : Coroutine ALREADY exists! Key: " + kCountingKey +
                               "\nHint: You can override it or if you want multiple instances then give this "
                               "coroutine a key!"});
  Frames(5);
  // A refused routine is dropped without a single step, while the first keeps counting once a
  // frame.
  EXPECT_EQ(*second, 0);
  EXPECT_EQ(*first, 5);
  EXPECT_TRUE(CoroutineController::IsCoroutineRunning(kCountingKey));
  EXPECT_EQ(events, std::vector<std::string>{"started " + kCountingKey}) << "the refused start fires nothing";
}

TEST_F(CoroutineControllerTest, OverrideStopsTheFirstAndRunsTheSecondUnderTheSameKey) {
  auto first = std::make_shared<int>(0);
  auto second = std::make_shared<int>(0);
  CoroutineController::StartCoroutine(Counting(first), false, Recorder("first"));
  Frames(2);
  // The override message is an Info line and would be filtered out at the Warning level set in
  // SetUp.
  CoroutineController::Log.DebugLevel = ZintarLog::DebugLevels::Info;
  LogCapture capture;
  CoroutineController::StartCoroutine(Counting(second), true, Recorder("second"));
  EXPECT_TRUE(capture.Contains(LogChannel::Info,
                               "Coroutine already exists! It will be OVERRIDEN! Key: " + kCountingKey));
  // The override is complete inside the call: the old entry is reported as stopped and the new one
  // as started before any frame passes. The callback of the first routine is not in the list yet,
  // since it is called from a later frame.
  EXPECT_EQ(events, (std::vector<std::string>{"started " + kCountingKey, "stopped " + kCountingKey,
                                              "started " + kCountingKey}));
  EXPECT_EQ(CoroutineWorker::Instance().ActiveCoroutines, std::vector<std::string>{kCountingKey});

  Frames(3);
  EXPECT_EQ(*first, 2) << "a stopped routine is not advanced again";
  EXPECT_EQ(*second, 3);
  EXPECT_TRUE(CoroutineController::IsCoroutineRunning(kCountingKey));
  // The first routine's late callback arrives while its key already belongs to the second. It must
  // report true without removing that newer entry or logging a missing key.
  EXPECT_EQ(events.back(), "first(true)");
  EXPECT_EQ(capture.Count(LogChannel::Error), 0u) << "the old completion leaves the new entry alone";
}

TEST_F(CoroutineControllerTest, ChildRoutinesOfAManagedRoutineRunThroughTheForwardedWaits) {
  auto trace = std::make_shared<std::vector<std::string>>();
  CoroutineController::StartCoroutine(Parent(trace), "parent", false, Recorder("onFinished"));
  // One frame carries control through both bodies: the parent steps, reaches its await, and the
  // child runs up to its own wait.
  Frames(1);
  EXPECT_EQ(*trace, (std::vector<std::string>{"parent begins", "child begins"}));
  Frames(2);
  EXPECT_EQ(trace->size(), 2u) << "0.2 s of the child's 0.25 s";
  // At 0.3 s the 0.25 s wait is over. The child ends and the parent goes on in the same frame,
  // with no extra frame for the return.
  Frames(1);
  EXPECT_EQ(*trace,
            (std::vector<std::string>{"parent begins", "child begins", "child ends", "parent resumes"}));
  EXPECT_TRUE(CoroutineController::IsCoroutineRunning("parent"));
  Frames(2);
  EXPECT_EQ(trace->back(), "parent ends");
  EXPECT_FALSE(CoroutineController::IsCoroutineRunning("parent"));
  EXPECT_EQ(events.back(), "finished parent");
}

TEST_F(CoroutineControllerTest, StoppingAnUnknownKeyOnlyLogs) {
  auto counter = std::make_shared<int>(0);
  CoroutineController::StartCoroutine(Counting(counter));
  LogCapture capture;
  // An unknown key costs one error line and leaves the running routine and the registry size
  // untouched.
  CoroutineController::StopCoroutine("nope");
  EXPECT_EQ(capture.Texts(LogChannel::Error),
            std::vector<std::string>{"[CoroutineController] : Coroutine does NOT exist! Key: nope"});
  EXPECT_TRUE(CoroutineController::IsCoroutineRunning(kCountingKey));
  EXPECT_EQ(CoroutineController::Coroutines.size(), 1u);
}

TEST_F(CoroutineControllerTest, RoutineStoppedDuringALongWaitHearsOfItWhenTheWaitIsOver) {
  auto marks = std::make_shared<int>(0);
  CoroutineController::StartCoroutine(WaitRealThenMark(marks, 10.0f), "long", false, Recorder("onFinished"));
  Frames(2);  // the wrapper has stepped the body into its 10 s wait
  EXPECT_EQ(*marks, 1);
  // The stop takes effect at once for the registry and the finished event. The onFinished callback
  // comes later, because the stop flag is only noticed when the body's current wait ends.
  CoroutineController::StopCoroutine("long");
  EXPECT_FALSE(CoroutineController::IsCoroutineRunning("long"));
  EXPECT_EQ(events.back(), "stopped long");

  Frames(95);  // 9.5 s into the wait
  EXPECT_EQ(events.back(), "stopped long");
  // These frames carry the clock past 10 s. The callback then gets true, and it is the last event
  // because the controller's own event was already sent at the stop.
  Frames(10);
  EXPECT_EQ(events.back(), "onFinished(true)");
  EXPECT_EQ(*marks, 1) << "the body never ran past its wait";
}

TEST_F(CoroutineControllerTest, StopThenImmediateRestartUnderTheSameKeyKeepsTheNewEntry) {
  auto marks = std::make_shared<int>(0);
  CoroutineController::StartCoroutine(WaitRealThenMark(marks, 0.5f), "K", false, Recorder("old"));
  Frames(2);
  // The old routine is still inside its 0.5 s wait when the key is taken again, so two routines
  // share "K" for a few frames, and only the newer one is registered.
  CoroutineController::StopCoroutine("K");
  auto counter = std::make_shared<int>(0);
  CoroutineController::StartCoroutine(Counting(counter), "K", false, Recorder("new"));
  LogCapture capture;
  // One second covers the end of the old wait. Had the old completion removed the entry by key
  // alone, the new routine would no longer be registered here.
  Frames(10);
  EXPECT_NE(std::find(events.begin(), events.end(), "old(true)"), events.end());
  EXPECT_TRUE(CoroutineController::IsCoroutineRunning("K"));
  EXPECT_EQ(capture.Count(LogChannel::Error), 0u);
  EXPECT_EQ(*counter, 10);
}

TEST_F(CoroutineControllerTest, KeyedDelayTakesOneFrameMoreThanUnkeyed) {
  Frames(1);
  int keyed = 0, unkeyed = 0;
  // Without a key the delay is counted from the call: 0.25 s is passed in the third frame, at 0.3
  // s. With a key the action is wrapped in a managed routine that first steps in the next frame,
  // so its wait runs from 0.1 s to 0.35 s and ends in the fourth frame.
  CoroutineController::DoAfterGivenTime(0.25f, [&] { ++unkeyed; });
  CoroutineController::DoAfterGivenTime(
      0.25f, [&] { ++keyed; }, "delayed");
  Frames(2);
  EXPECT_EQ(unkeyed + keyed, 0);
  Frames(1);  // 0.3 s after the call
  EXPECT_EQ(unkeyed, 1);
  EXPECT_EQ(keyed, 0);
  Frames(1);  // one frame plus 0.25 s have passed
  EXPECT_EQ(keyed, 1);
  EXPECT_FALSE(CoroutineController::IsCoroutineRunning("delayed"));
  Frames(5);
  EXPECT_EQ(unkeyed + keyed, 2) << "each action runs once";
}

TEST_F(CoroutineControllerTest, TimeScaleZeroStopsOnlyScaledDelays) {
  // The last argument of the two calls selects the clock: true waits in real time, false in scaled
  // time, which stands still at scale 0.
  platform::Time::SetTimeScale(0.0f);
  int real = 0, scaled = 0;
  CoroutineController::DoAfterGivenTime(
      0.5f, [&] { ++real; }, std::nullopt, false, true);
  CoroutineController::DoAfterGivenTime(
      0.5f, [&] { ++scaled; }, std::nullopt, false, false);
  // Two seconds of real time are four times the delay, yet the scaled wait has not moved. Once the
  // scale is 1 again, six frames give it the 0.5 s it needs.
  Frames(20);
  EXPECT_EQ(real, 1);
  EXPECT_EQ(scaled, 0);
  platform::Time::SetTimeScale(1.0f);
  Frames(6);
  EXPECT_EQ(scaled, 1);
}

TEST_F(CoroutineControllerTest, DelayedActionWithKeyIsRefusedOrOverridden) {
  int first = 0, second = 0, third = 0;
  CoroutineController::DoAfterGivenTime(
      0.2f, [&] { ++first; }, "k");
  CoroutineController::DoAfterGivenTime(
      0.2f, [&] { ++second; }, "k");  // refused
  CoroutineController::DoAfterGivenTime(
      0.2f, [&] { ++third; }, "k", true);  // replaces the first
  // Ten frames are far more than the 0.2 s delay and its starting frame, so an action that was
  // refused or replaced would have shown itself by now.
  Frames(10);
  EXPECT_EQ(first + second, 0);
  EXPECT_EQ(third, 1);
}

TEST_F(CoroutineControllerTest, FixedUpdateDelayReadsTheStepLengthAtTheCall) {
  platform::Time::SetFixedDeltaTime(0.5f);
  int unkeyed = 0;
  CoroutineController::DoAfterFixedUpdate([&] { ++unkeyed; });
  // The step length is shortened after the call to show which value counts. With 0.02 s the action
  // would run in the first frame; with the 0.5 s read at the call it is still waiting at 0.4 s and
  // runs by 0.6 s.
  platform::Time::SetFixedDeltaTime(0.02f);
  Frames(4);
  EXPECT_EQ(unkeyed, 0);
  Frames(2);
  EXPECT_EQ(unkeyed, 1);
}

TEST_F(CoroutineControllerTest, FixedUpdateDelayUnderARegisteredKeyReplacesIt) {
  platform::Time::SetFixedDeltaTime(0.2f);
  int first = 0, second = 0;
  CoroutineController::DoAfterFixedUpdate([&] { ++first; }, "settings", true);
  CoroutineController::Log.DebugLevel = ZintarLog::DebugLevels::Info;
  LogCapture capture;
  CoroutineController::DoAfterFixedUpdate([&] { ++second; }, "settings", true);
  EXPECT_TRUE(
      capture.Contains(LogChannel::Info, "Coroutine already exists! It will be OVERRIDEN! Key: settings"));
  // The second call takes over the entry, so one key is registered and the action of the first
  // never runs.
  EXPECT_EQ(CoroutineController::Coroutines.size(), 1u);
  Frames(10);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(CoroutineController::Coroutines.empty());
  EXPECT_EQ(capture.Count(LogChannel::Error), 0u);
}

TEST_F(CoroutineControllerTest, GenerateKeyFromTheRoutineKind) {
  auto c = std::make_shared<int>(0);
  // Without an owner the key is empty, even if a routine name is set. With an owner, the name is
  // appended, and an empty name leaves the owner alone as the key.
  EXPECT_EQ(CoroutineController::GenerateKey(Routine()), "");
  EXPECT_EQ(CoroutineController::GenerateKey(Unnamed(c)), "");
  EXPECT_EQ(CoroutineController::GenerateKey(Counting(c)), kCountingKey);
  EXPECT_EQ(CoroutineController::GenerateKey(CountFrames(c, 1).Named("", "Orphan")), "");
  EXPECT_EQ(CoroutineController::GenerateKey(CountFrames(c, 1).Named("Owner", "")), "Owner");
}

TEST_F(CoroutineControllerTest, RoutinesWithoutOwnerShareTheEmptyKey) {
  auto first = std::make_shared<int>(0);
  auto second = std::make_shared<int>(0);
  CoroutineController::StartCoroutine(Unnamed(first));
  LogCapture capture;
  CoroutineController::StartCoroutine(Unnamed(second));
  // The key is empty, so the line break before the hint follows directly after "Key: ".
  EXPECT_TRUE(capture.Contains(LogChannel::Error, "Coroutine ALREADY exists! Key: \n"));
  EXPECT_TRUE(CoroutineController::IsCoroutineRunning(""));
  Frames(2);
  EXPECT_EQ(*second, 0);
  // The routine passed here is a fresh one that was never started; it serves only to work out the
  // key.
  CoroutineController::StopCoroutine(Unnamed(second));  // stops by the generated key
  EXPECT_FALSE(CoroutineController::IsCoroutineRunning(""));
  // If the null routine were turned into its empty key, that key would no longer be registered and
  // a second error would be logged. The count of 1 below is the refused start from above.
  CoroutineController::StopCoroutine(Routine());  // a null routine is ignored
  EXPECT_EQ(capture.Count(LogChannel::Error), 1u);
}

TEST_F(CoroutineControllerTest, ExtensionsForwardToTheController) {
  auto counter = std::make_shared<int>(0);
  EnumeratorExtensions::StartCoroutine(Counting(counter), "byKey");
  EXPECT_TRUE(CoroutineController::IsCoroutineRunning("byKey"));
  EnumeratorExtensions::StopCoroutine(Counting(counter), "byKey");  // the routine is not looked at
  EXPECT_FALSE(CoroutineController::IsCoroutineRunning("byKey"));

  EnumeratorExtensions::StartCoroutine(Counting(counter));
  // This overload works out the key from the routine it gets, so a new object of the same kind
  // finds the one that is running.
  EXPECT_TRUE(CoroutineController::IsCoroutineRunning(Counting(counter)));
  EnumeratorExtensions::StopCoroutine(Counting(counter));
  EXPECT_FALSE(CoroutineController::IsCoroutineRunning(kCountingKey));

  int fired = 0;
  platform::Time::SetTimeScale(0.0f);
  ActionExtensions::DoAfterGivenTime([&] { ++fired; }, 0.3f, "action");
  EXPECT_TRUE(CoroutineController::IsCoroutineRunning("action"));
  // The keyed action needs one frame plus 0.3 s, which fits into five frames.
  Frames(5);  // real time: the time scale does not hold it back
  EXPECT_EQ(fired, 1);
}

TEST_F(CoroutineControllerTest, DestroyedWorkerIsRecreatedAndItsRoutinesForgotten) {
  auto counter = std::make_shared<int>(0);
  CoroutineController::StartCoroutine(Counting(counter));
  Frames(2);
  platform::GameObject& old = CoroutineWorker::Instance().GetGameObject();
  // The worker drives the routines, so destroying its object ends them. The controller must also
  // forget their keys, or the kind could not be started again without an override.
  platform::Destroy(old);
  Frames(1);
  EXPECT_EQ(*counter, 2) << "its routines ended with it";
  EXPECT_FALSE(CoroutineController::IsCoroutineRunning(kCountingKey));

  LogCapture capture;
  CoroutineController::StartCoroutine(Counting(counter));  // the kind can start again
  EXPECT_EQ(capture.Count(LogChannel::Error), 0u);
  EXPECT_NE(&CoroutineWorker::Instance().GetGameObject(), &old);
  Frames(2);
  // Two counts were made before the worker was destroyed and two after the restart; both routines
  // share this counter.
  EXPECT_EQ(*counter, 4);
  EXPECT_EQ(CoroutineWorker::Instance().ActiveCoroutines, std::vector<std::string>{kCountingKey});
}

}  // namespace
