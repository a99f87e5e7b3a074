// Where a frame's time goes, measured from outside the engine: steady-clock marks at the frame's
// start and end and at the engine's hook points.
//
// Each hook gets two handlers: an "early" one subscribed before any module attaches to the hook and
// a "late" one subscribed once every module has (after the first shot: pointer input attaches on
// the first pointer event, physics on the first body, tweens on the first tween). Handlers run in
// subscription order, so early..late spans exactly the modules' own handlers, and late..next early
// spans the engine's work between two hooks:
//
//   frame start .. input early          clock, application events
//   input early .. input late           pointer routing
//   .. physics early (each fixed step)  FixedUpdate of the components
//   physics early .. physics late       physics world step and contact notifications
//   .. before-routines early            Start and Update of the components
//   before-routines early .. late       HTTP pump
//   .. tween early                      routines
//   tween early .. tween late           tweens
//   .. render early                     LateUpdate of the components
//   render early .. render late         rendering (none headless)
//   render late .. frame end            end-of-frame routines, release of destroyed objects
//
// Two clock reads per mark (~20 ns each) are added to every frame while the probe is recording, so
// the probe's figures are for the breakdown, not for the frame's total.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Event.h"

namespace bench {

class FramePhaseProbe {
 public:
  enum Phase {
    kClockAndEvents,
    kInput,
    kFixedUpdate,
    kPhysics,
    kStartAndUpdate,
    kHttp,
    kRoutines,
    kTweens,
    kLateUpdate,
    kRender,
    kEndOfFrame,
    kPhaseCount
  };
  static std::string_view PhaseName(Phase phase);

  // Call before anything attaches to the engine's hooks (before the game's types are registered).
  void AttachEarly();
  // Call once every module has attached (after the first shot is in flight).
  void AttachLate();

  void SetRecording(bool recording) { _recording = recording; }
  void BeginFrame();
  void EndFrame();

  // Mean nanoseconds per recorded frame of one phase.
  double MeanNanoseconds(Phase phase) const;
  std::int64_t Frames() const { return _frames; }
  std::int64_t FixedSteps() const { return _fixedSteps; }
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;
  // Charges the time since the last mark to `phase` and marks now.
  void Charge(Phase phase);

  bool _recording = false;
  Clock::time_point _last;
  std::array<std::int64_t, kPhaseCount> _totals{};
  std::int64_t _frames = 0;
  std::int64_t _fixedSteps = 0;
  std::vector<platform::Subscription> _subscriptions;
};

}  // namespace bench
