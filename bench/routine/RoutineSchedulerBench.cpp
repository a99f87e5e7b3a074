// Cost of one routine step in the update phase: N routines waiting, all due in the same frame.
// The "per_routine" counter is seconds per resumed routine (the goal is at most 100 ns).
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/routine/Routine.h"
#include "platform/routine/RoutineScheduler.h"
#include "platform/time/Clock.h"
#include "platform/time/FrameClock.h"
#include "platform/time/Time.h"

namespace platform {
namespace {

// Times the update phase with many coroutines waiting in it. ResumeWaitingRoutines starts them in
// one of four shapes, all adding to one step counter, and their endless loops keep the number
// waiting constant. Each iteration advances the manual clock, begins a frame from it and then runs
// the phase, in that order, so that waits are judged against the new time. Scheduler and time are
// static state, reset before and after.
Routine EveryFrame(long* steps) {
  for (;;) {
    ++*steps;
    co_await NextFrame{};
  }
}

Routine EveryTick(long* steps) {
  for (;;) {
    ++*steps;
    // 0.01 s is shorter than the 1/60 s (about 0.0167 s) a frame advances, so the wait is over by
    // the next frame.
    co_await WaitSeconds{0.01f};
  }
}

Routine InChild(long* steps) {
  co_await EveryFrame(steps);
}

enum class Shape { NextFrame, WaitSeconds, Owned, Child };

void ResumeWaitingRoutines(benchmark::State& state, Shape shape) {
  const long count = state.range(0);
  RoutineScheduler::Reset();
  Time::Reset();
  ManualClock clock;
  FrameClock frameClock;
  frameClock.Restart(clock);
  auto owner = std::make_shared<int>(0);
  long steps = 0;
  for (long i = 0; i < count; ++i) {
    switch (shape) {
      case Shape::NextFrame:
        RoutineScheduler::Start(EveryFrame(&steps));
        break;
      case Shape::WaitSeconds:
        RoutineScheduler::Start(EveryTick(&steps));
        break;
      case Shape::Owned:
        RoutineScheduler::Start(EveryFrame(&steps), owner);
        break;
      case Shape::Child:
        RoutineScheduler::Start(InChild(&steps));
        break;
    }
  }
  for (auto _ : state) {
    clock.Advance(1.0 / 60.0);
    frameClock.BeginFrame(clock);
    RoutineScheduler::RunUpdatePhase();
  }
  // Each body counts one step before its first wait, hence the added 1: 10000 routines over 3
  // iterations must reach 40000.
  if (steps < count * (static_cast<long>(state.iterations()) + 1))
    state.SkipWithError("a routine was not resumed");
  // Inverting the rate gives time divided by routines resumed: 1 ms for 10000 routines reads as
  // 100 ns.
  state.counters["per_routine"] =
      benchmark::Counter(static_cast<double>(count) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  RoutineScheduler::Reset();
  Time::Reset();
}

BENCHMARK_CAPTURE(ResumeWaitingRoutines, next_frame, Shape::NextFrame)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ResumeWaitingRoutines, wait_seconds, Shape::WaitSeconds)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ResumeWaitingRoutines, owned, Shape::Owned)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ResumeWaitingRoutines, in_child, Shape::Child)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform
