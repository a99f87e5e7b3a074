// The frame loop and its hook points.
//
// One frame, in order:
//   1 clock: unscaled and scaled delta (capped after a stall)
//   2 application events raised since the last frame: pause, focus, quit
//   3 InputPhase
//   4 fixed steps as the accumulated time allows: FixedUpdate, then PhysicsStep(fixed delta)
//   5 Start for components that have not started
//   6 Update
//      BeforeRoutinesPhase
//   7 routines whose wait is over
//   8 TweenPhase
//   9 LateUpdate, RenderPhase, end-of-frame routines
//  10 destroyed objects and components are released
#pragma once

#include <memory>

#include "platform/core/Event.h"

namespace platform {

class Clock;

class Engine {
 public:
  static void SetClock(std::shared_ptr<Clock> clock);  // a SystemClock by default
  static Clock& GetClock();

  static void RunFrame();
  // Tests: advances the installed ManualClock by `seconds`, then runs one frame.
  static void StepFrame(double seconds);

  static Event<>& InputPhase();
  static Event<float>& PhysicsStep();
  static Event<>& BeforeRoutinesPhase();
  static Event<>& TweenPhase();
  static Event<>& RenderPhase();
  static Event<>& ResetRequested();

  // Queued; delivered at step 2 of the next frame to every live component of an active object.
  static void RaisePause(bool paused);
  static void RaiseFocus(bool focused);
  static void RaiseQuit();

  // Delivers a pending quit (once per run), destroys and releases every object, then shuts down every
  // holder of process-wide state (ProcessState::ShutdownAll: nothing in flight outlives the run).
  static void Shutdown();
  // Tests: destroys everything, resets every holder of process-wide state in its fixed order
  // (ProcessState::ResetAll), restarts the frame clock, then fires ResetRequested. Hook
  // subscriptions stay.
  static void Reset();
};

}  // namespace platform
