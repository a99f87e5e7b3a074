/*
 * Runs the program frame by frame: RunFrame reads the clock, goes through events, input, fixed
 * steps, starts, updates, routines, tweens, late updates and rendering in one fixed order, and
 * frees destroyed objects last. Other subsystems join in through the Event hooks, while pause,
 * focus and quit are queued and delivered early in a later frame. The clock, the queue and the
 * flags live in one shared EngineState. Shutdown ends a run, and Reset prepares the state for a
 * new one.
 */
#include "platform/core/Engine.h"

#include <cassert>
#include <exception>
#include <vector>

#include "ComponentAccess.h"
#include "platform/core/SceneManager.h"
#include "platform/log/Log.h"
#include "platform/routine/RoutineScheduler.h"
#include "platform/state/ProcessState.h"
#include "platform/time/Clock.h"
#include "platform/time/FrameClock.h"
#include "platform/time/Time.h"

namespace platform {

namespace {

using detail::ComponentAccess;

enum class AppEventKind { Pause, Focus, Quit };

struct AppEvent {
  AppEventKind kind;
  bool value;
};

struct EngineState {
  std::shared_ptr<Clock> clock;
  FrameClock frameClock;
  std::vector<AppEvent> queued;
  std::vector<AppEvent> delivering;  // reused every frame
  bool quitDelivered = false;
  bool inFrame = false;

  EngineState() : clock(std::make_shared<SystemClock>()) { frameClock.Restart(*clock); }
};

EngineState& State() {
  static EngineState state;
  return state;
}

void Deliver(const AppEvent& event) {
  switch (event.kind) {
    case AppEventKind::Pause:
      ComponentAccess::SendPause(event.value);
      break;
    case AppEventKind::Focus:
      ComponentAccess::SendFocus(event.value);
      break;
    case AppEventKind::Quit:
      // The flag is set before the handlers run, so quit goes out once even when both a queued
      // event and Shutdown ask for it. Reset clears it.
      if (!State().quitDelivered) {
        State().quitDelivered = true;
        ComponentAccess::SendQuit();
      }
      break;
  }
}

void DeliverQueuedEvents() {
  EngineState& state = State();
  if (state.queued.empty()) return;
  state.delivering.clear();
  std::swap(state.delivering, state.queued);  // events raised by a handler wait for the next frame
  for (const AppEvent& event : state.delivering) Deliver(event);
}

// A throwing hook handler is logged; the rest of the frame still runs.
template <class... Args>
void InvokeHook(Event<Args...>& hook, Args... args) {
  try {
    hook.Invoke(args...);
  } catch (const std::exception& error) {
    Log::Exception(error);
  } catch (...) {
    Log::Error("A frame hook threw something that is not an exception");
  }
}

void RunFixedSteps() {
  auto steps = State().frameClock.FixedStepsDue();
  for (int step : steps) {
    (void)step;
    // FixedUpdate comes before the physics hook, so the hook sees what the components did in the
    // same step.
    ComponentAccess::RunFixedUpdates();
    InvokeHook(Engine::PhysicsStep(), Time::FixedDeltaTime());
  }
}

}  // namespace

void Engine::SetClock(std::shared_ptr<Clock> clock) {
  assert(clock && "Engine::SetClock: no clock");
  if (!clock) return;
  State().clock = std::move(clock);
  State().frameClock.Restart(*State().clock);
}

Clock& Engine::GetClock() {
  return *State().clock;
}

// The order decides when a new component is first called. An active, enabled one attached during
// Update in frame 1 gets Start and Update in frame 2, but its first FixedUpdate comes in frame 3
// at the earliest, because fixed steps run before starts.
void Engine::RunFrame() {
  EngineState& state = State();
  assert(!state.inFrame && "Engine::RunFrame called from inside a frame");
  if (state.inFrame) return;
  state.inFrame = true;
  state.frameClock.BeginFrame(*state.clock);  // 1
  DeliverQueuedEvents();                      // 2
  InvokeHook(InputPhase());                   // 3
  RunFixedSteps();                            // 4
  ComponentAccess::RunStarts();               // 5
  ComponentAccess::RunUpdates();              // 6
  InvokeHook(BeforeRoutinesPhase());
  RoutineScheduler::RunUpdatePhase();  // 7
  InvokeHook(TweenPhase());            // 8
  ComponentAccess::RunLateUpdates();   // 9
  InvokeHook(RenderPhase());
  RoutineScheduler::RunEndOfFramePhase();
  ComponentAccess::ReleaseDestroyed();  // 10
  state.inFrame = false;
}

void Engine::StepFrame(double seconds) {
  auto* manual = dynamic_cast<ManualClock*>(State().clock.get());
  assert(manual && "Engine::StepFrame needs a ManualClock (Engine::SetClock)");
  if (manual) {
    manual->Advance(seconds);
  } else {
    Log::Error("Engine::StepFrame needs a ManualClock; the frame runs on the installed clock");
  }
  RunFrame();
}

Event<>& Engine::InputPhase() {
  static Event<> event;
  return event;
}
Event<float>& Engine::PhysicsStep() {
  static Event<float> event;
  return event;
}
Event<>& Engine::BeforeRoutinesPhase() {
  static Event<> event;
  return event;
}
Event<>& Engine::TweenPhase() {
  static Event<> event;
  return event;
}
Event<>& Engine::RenderPhase() {
  static Event<> event;
  return event;
}
Event<>& Engine::ResetRequested() {
  static Event<> event;
  return event;
}

// Only queues, so no handler runs inside the caller; DeliverQueuedEvents passes the event on.
void Engine::RaisePause(bool paused) {
  State().queued.push_back({AppEventKind::Pause, paused});
}
void Engine::RaiseFocus(bool focused) {
  State().queued.push_back({AppEventKind::Focus, focused});
}
void Engine::RaiseQuit() {
  State().queued.push_back({AppEventKind::Quit, true});
}

void Engine::Shutdown() {
  // Nothing raised before shutting down is lost: pause and focus first, then quit (once per run).
  while (!State().queued.empty()) DeliverQueuedEvents();
  // Sent directly, and without effect if a queued quit already went out. The handlers run while
  // objects and process state still exist; objects are torn down first, so that an OnDestroy can
  // still use that state.
  Deliver({AppEventKind::Quit, true});
  ComponentAccess::DestroyAll();
  ProcessState::ShutdownAll();
}

void Engine::Reset() {
  EngineState& state = State();
  // Events still waiting are dropped, not delivered as in Shutdown. The installed clock stays;
  // only the frame clock starts afresh.
  state.queued.clear();
  ComponentAccess::DestroyAll();
  // Every holder of process-wide state, in the one fixed order (the game's, the client library's,
  // then the engine's own: routines, scenes and time among them).
  ProcessState::ResetAll();
  state.frameClock = FrameClock();
  state.frameClock.Restart(*state.clock);
  state.quitDelivered = false;
  ResetRequested().Invoke();
  // What the reset handlers destroyed goes too.
  ComponentAccess::ReleaseDestroyed();
}

}  // namespace platform
