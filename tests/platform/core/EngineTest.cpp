/*
 * Drives the engine through whole frames and compares what components, a routine and the engine's
 * hooks appended to the shared log. The fixture subscribes noting handlers to the engine's phases,
 * so hook calls and component calls land in one sequence whose order can be checked directly.
 * Tests clear the log between steps to look at one frame alone. The layer test at the end uses
 * neither the fixture nor frames.
 */
#include "platform/core/Engine.h"

#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/log/Log.h"
#include "platform/routine/Waits.h"
#include "platform/time/Time.h"
#include "tests/platform/core/CallLog.h"
#include "tests/support/EngineFixture.h"

using namespace platform;
using ck::test::CallLog;
using ck::test::Recorder;
using Calls = std::vector<std::string>;

namespace {

// Runs until it is stopped from outside. Each round writes one entry in the update phase and one
// at the end of the same frame, which shows where both waits resume.
Routine NoteEachPhase() {
  for (;;) {
    co_await NextFrame{};
    CallLog().push_back("routine.Update");
    co_await EndOfFrame{};
    CallLog().push_back("routine.EndOfFrame");
  }
}

class RoutineOwner : public Recorder {
 public:
  RoutineOwner() : Recorder("a") {}
  void Start() override {
    // This override replaces the recorder's own Start, so the call has to be noted here again.
    Note("Start");
    StartRoutine(NoteEachPhase());
  }
};

class EngineFrame : public ck::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    CallLog().clear();
    // The returned handler copies just the pointer, which is enough because the texts passed in
    // are string literals.
    auto note = [](const char* what) { return [what] { CallLog().push_back(what); }; };
    hooks.push_back(Engine::InputPhase().SubscribeScoped(note("input")));
    hooks.push_back(Engine::PhysicsStep().SubscribeScoped([](float step) {
      // Adding 0.5 rounds to the nearest millisecond: a step of 0.02f gives about 20.5 and is cut
      // to 20, where a product slightly under 20 would otherwise become 19.
      CallLog().push_back("physics(" + std::to_string(static_cast<int>(step * 1000 + 0.5f)) + "ms)");
    }));
    hooks.push_back(Engine::BeforeRoutinesPhase().SubscribeScoped(note("beforeRoutines")));
    hooks.push_back(Engine::TweenPhase().SubscribeScoped(note("tween")));
    hooks.push_back(Engine::RenderPhase().SubscribeScoped(note("render")));
  }
  // Holds the handles, since a scoped subscription ends when its handle is destroyed.
  std::vector<Subscription> hooks;
};

TEST_F(EngineFrame, RunsTheStepsOfAFrameInOrder) {
  GameObject::Create("a").AddComponent<RoutineOwner>();
  // Also gets Awake, OnEnable and Start out of the way, so that the routine is already waiting
  // when the measured frame begins.
  Step(1, 0.01);  // no fixed step due yet
  CallLog().clear();
  Engine::RaiseFocus(true);
  Step(1, 0.02);  // 0.03 accumulated: one fixed step
  EXPECT_EQ(CallLog(),
            (Calls{"a.Focus(true)", "input", "a.FixedUpdate", "physics(20ms)", "a.Update", "beforeRoutines",
                   "routine.Update", "tween", "a.LateUpdate", "render", "routine.EndOfFrame"}));
}

TEST_F(EngineFrame, StepFrameAdvancesTimeByExactlyTheStep) {
  struct TimeReader : Component {
    std::vector<float> deltas;
    void Update() override { deltas.push_back(Time::DeltaTime()); }
  };
  auto& reader = GameObject::Create("t").AddComponent<TimeReader>();
  // Only scaled time is halved: three steps of 0.1 give deltas of 0.05 and a scaled time of 0.15,
  // while real time reaches 0.3.
  Time::SetTimeScale(0.5f);
  Step(3, 0.1);
  ASSERT_EQ(reader.deltas.size(), 3u);
  for (float delta : reader.deltas) EXPECT_NEAR(delta, 0.05f, 1e-6f);
  EXPECT_NEAR(Time::RealTime(), 0.3, 1e-9);
  EXPECT_NEAR(Time::ScaledTime(), 0.15, 1e-6);
  EXPECT_EQ(Time::FrameCount(), 3);
}

TEST_F(EngineFrame, ResetClearsObjectsTimeAndRoutinesButKeepsHooks) {
  int resets = 0;
  auto onReset = Engine::ResetRequested().SubscribeScoped([&] { ++resets; });
  GameObject::Create("a").AddComponent<RoutineOwner>();
  Step(2);
  Engine::RaisePause(true);
  Engine::Reset();
  EXPECT_EQ(resets, 1);
  EXPECT_TRUE(detail::AllObjects().empty());
  EXPECT_EQ(RoutineScheduler::Count(), 0u);
  EXPECT_EQ(Time::FrameCount(), 0);
  CallLog().clear();
  Step();
  EXPECT_EQ(CallLog(), (Calls{"input", "beforeRoutines", "tween", "render"}));  // the queued pause is gone
}

TEST_F(EngineFrame, AThrowingHookIsLoggedAndTheFrameGoesOn) {
  LogCapture capture;
  GameObject::Create("a").AddComponent<Recorder>("a");
  auto thrower = Engine::TweenPhase().SubscribeScoped([] { throw std::runtime_error("tween blew up"); });
  Step();
  EXPECT_TRUE(capture.Contains(LogChannel::Exception, "tween blew up"));
  EXPECT_EQ(CallLog().back(), "render");  // late update and render still ran
}

TEST_F(EngineFrame, ShutdownDeliversQuitOnceEvenWhenNotRaised) {
  GameObject::Create("a").AddComponent<Recorder>("a");
  // No frame follows, so the queued pause has to come out of Shutdown itself, ahead of the quit.
  Engine::RaisePause(true);
  Engine::Shutdown();
  EXPECT_EQ(CallLog(),
            (Calls{"a.Awake", "a.OnEnable", "a.Pause(true)", "a.Quit", "a.OnDisable", "a.OnDestroy"}));
}

TEST(Layers, NamesMasksAndDefinitions) {
  LogCapture capture;
  EXPECT_EQ(Layers::NameToLayer("Default"), 0);
  EXPECT_EQ(Layers::NameToLayer("IgnoreAtEnd"), 1);
  EXPECT_EQ(Layers::NameToLayer("NonTargatableRayObj"), 2);
  EXPECT_EQ(Layers::NameToLayer("Nope"), -1);
  EXPECT_EQ(Layers::NameToLayer(""), -1);
  EXPECT_EQ(Layers::LayerToName(1), "IgnoreAtEnd");
  EXPECT_EQ(Layers::LayerToName(40), "");
  // Layers 0 and 2 set bits 0 and 2, which is 0b101.
  EXPECT_EQ(Layers::Mask({"Default", "NonTargatableRayObj"}), 0b101u);
  EXPECT_EQ(Layers::Mask({"Nope"}), 0u);
  // Counts over the whole test so far: three lookups used an unknown or empty name, yet one
  // warning is expected in total.
  EXPECT_EQ(capture.Count(LogChannel::Warning), 1u);
  EXPECT_FALSE(Layers::Define(1, "Other"));  // fixed
  EXPECT_TRUE(Layers::Define(5, "Water"));
  EXPECT_EQ(Layers::Mask({"Water"}), 1u << 5);
}

}  // namespace
