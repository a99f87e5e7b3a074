/*
 * Splits a frame into phases by charging the time since one shared mark to the phase that has just
 * ended. The hook handlers and EndFrame all go through Charge, which moves the mark on, so
 * consecutive phases leave no gap. BeginFrame must set the mark before the frame is stepped. Each
 * attach call belongs once per probe, since a repeat would add duplicate handlers.
 */
#include "bench/game/FramePhaseProbe.h"

#include "platform/core/Engine.h"

namespace bench {

using platform::Engine;

std::string_view FramePhaseProbe::PhaseName(Phase phase) {
  switch (phase) {
    case kClockAndEvents:
      return "clock_events";
    case kInput:
      return "input";
    case kFixedUpdate:
      return "fixed_update";
    case kPhysics:
      return "physics";
    case kStartAndUpdate:
      return "update";
    case kHttp:
      return "http";
    case kRoutines:
      return "routines";
    case kTweens:
      return "tweens";
    case kLateUpdate:
      return "late_update";
    case kRender:
      return "render";
    case kEndOfFrame:
      return "end_of_frame";
    case kPhaseCount:
      break;
  }
  return "?";
}

void FramePhaseProbe::AttachEarly() {
  _subscriptions.push_back(Engine::InputPhase().SubscribeScoped([this] { Charge(kClockAndEvents); }));
  _subscriptions.push_back(Engine::PhysicsStep().SubscribeScoped([this](float) {
    Charge(kFixedUpdate);
    // Counted in the early handler only; the late one runs in the same step and would double the
    // figure.
    if (_recording) ++_fixedSteps;
  }));
  _subscriptions.push_back(
      Engine::BeforeRoutinesPhase().SubscribeScoped([this] { Charge(kStartAndUpdate); }));
  _subscriptions.push_back(Engine::TweenPhase().SubscribeScoped([this] { Charge(kRoutines); }));
  _subscriptions.push_back(Engine::RenderPhase().SubscribeScoped([this] { Charge(kLateUpdate); }));
}

void FramePhaseProbe::AttachLate() {
  _subscriptions.push_back(Engine::InputPhase().SubscribeScoped([this] { Charge(kInput); }));
  _subscriptions.push_back(Engine::PhysicsStep().SubscribeScoped([this](float) { Charge(kPhysics); }));
  _subscriptions.push_back(Engine::BeforeRoutinesPhase().SubscribeScoped([this] { Charge(kHttp); }));
  _subscriptions.push_back(Engine::TweenPhase().SubscribeScoped([this] { Charge(kTweens); }));
  _subscriptions.push_back(Engine::RenderPhase().SubscribeScoped([this] { Charge(kRender); }));
}

void FramePhaseProbe::BeginFrame() {
  _last = Clock::now();
}

void FramePhaseProbe::EndFrame() {
  Charge(kEndOfFrame);
  if (_recording) ++_frames;
}

void FramePhaseProbe::Charge(Phase phase) {
  const Clock::time_point now = Clock::now();
  if (_recording) _totals[phase] += std::chrono::duration_cast<std::chrono::nanoseconds>(now - _last).count();
  // Reuses the reading taken above, so the cost of adding to the total falls into the next phase.
  _last = now;
}

double FramePhaseProbe::MeanNanoseconds(Phase phase) const {
  // Divides by frames, not fixed steps: 3000 ns of physics over 2 frames gives 1500, however many
  // steps ran.
  return _frames > 0 ? static_cast<double>(_totals[phase]) / static_cast<double>(_frames) : 0.0;
}

// Keeps the subscriptions and the recording flag, so another run needs no new attaching.
void FramePhaseProbe::Clear() {
  _totals.fill(0);
  _frames = 0;
  _fixedSteps = 0;
}

}  // namespace bench
