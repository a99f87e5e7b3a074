// One frame of the real game while the ball is in flight, headless (logic, routines, tweens and
// physics) and drawn: SampleScene on the level template with three sub-levels, driven through the
// real pointer routing. Only frames that begin with the ball on its path are timed (each is checked);
// the frames between two flights (verdict, fade, drag) run outside the timed region.
//
// Figures: the benchmark's time is the mean frame; median_us, p90_us, p99_us and max_us are taken
// over every timed frame, fps_median is 1 / median. The argument picks the sub-level whose flights
// are timed (0: all three in turn). BM_ShotFramePhases splits the same frames by frame phase.
// BM_LoadScene and BM_InstantiateLevelTemplate time the two loads of a start-up, and
// BM_FrameOfIdleComponents the frame loop's price per component.
// BM_RenderedShotFrame is the same frame drawn in a hidden 540 x 960 window (llvmpipe when there is
// no GPU) and presented, ended by glFinish so the figure is the frame's cost and not its queueing;
// BM_ClearAndPresent beside it is a frame that only clears and presents. Without a GL context both
// are skipped (they do not fail the run). The CPU column of the shot benchmarks means nothing: it
// also counts the untimed frames between flights.
//
//   bench_game --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//   CK_BENCH_LOG=1 bench_game ...      keeps the game's information lines
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/Application.h"
#include "bench/game/BenchFailure.h"
#include "bench/game/FramePhaseProbe.h"
#include "bench/game/ShotSession.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/time/Time.h"
#include "platform/window/Window.h"

namespace {

using bench::FramePhaseProbe;
using bench::ShotSession;
using SteadyClock = std::chrono::steady_clock;

// Set when a benchmark could not time what it promises; the program then exits with 1, so that a
// broken shot fails a scripted run instead of leaving an empty table row.
bool g_anyFailed = false;

void Fail(benchmark::State& state, const std::string& message) {
  g_anyFailed = true;
  state.SkipWithError(message.c_str());
}

}  // namespace

// The other benchmark files of this program fail through here too.
void bench::FailBenchmark(benchmark::State& state, const std::string& message) {
  Fail(state, message);
}

namespace {

FramePhaseProbe& Probe() {
  static FramePhaseProbe probe;
  return probe;
}

// Starts the game with a shot in flight; the probe's late handlers go in once every module has
// attached to the frame hooks, which the first shot guarantees.
bool StartSession(ShotSession& session, benchmark::State& state) {
  if (!session.Start()) {
    Fail(state, session.Error());
    return false;
  }
  static bool probeComplete = false;
  if (!probeComplete) {
    Probe().AttachLate();
    probeComplete = true;
  }
  return true;
}

// Steps untimed frames (whole flights of other sub-levels included) until a flight of `subLevel`
// (0: any) is under way. A sub-level that the shots never reach (an earlier one always missed)
// fails the benchmark instead of looping for ever.
bool ReachTimedFlight(ShotSession& session, int subLevel, benchmark::State& state) {
  constexpr int kMaxShotsToReach = 12;
  for (int shots = 0;;) {
    if (session.BallInFlight()) {
      if (subLevel == 0 || session.CurrentSubLevel() == subLevel) return true;
      ShotSession::StepFrame();
      continue;
    }
    if (++shots > kMaxShotsToReach) {
      Fail(state, "no shot reached sub-level " + std::to_string(subLevel) + " in " +
                      std::to_string(kMaxShotsToReach) + " shots");
      return false;
    }
    if (!session.Rearm()) {
      Fail(state, session.Error());
      return false;
    }
  }
}

double Percentile(std::vector<double>& samples, double fraction) {
  if (samples.empty()) return 0.0;
  const auto index = static_cast<size_t>(fraction * static_cast<double>(samples.size() - 1));
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(index), samples.end());
  return samples[index];
}

void ReportFrames(benchmark::State& state, std::vector<double>& seconds, const ShotSession& session,
                  std::int64_t endedInFrame) {
  if (seconds.empty()) return;
  const double median = Percentile(seconds, 0.5);
  state.counters["median_us"] = median * 1e6;
  state.counters["p90_us"] = Percentile(seconds, 0.9) * 1e6;
  state.counters["p99_us"] = Percentile(seconds, 0.99) * 1e6;
  state.counters["max_us"] = *std::max_element(seconds.begin(), seconds.end()) * 1e6;
  state.counters["min_us"] = *std::min_element(seconds.begin(), seconds.end()) * 1e6;
  state.counters["fps_median"] = median > 0 ? 1.0 / median : 0.0;
  state.counters["frames"] = static_cast<double>(seconds.size());
  state.counters["shots"] = session.Shots();
  state.counters["goals"] = session.Goals();
  state.counters["misses"] = session.Misses();
  // Frames at whose end the flight was over (the hit or the path's end happened in that frame).
  state.counters["flight_ends"] = static_cast<double>(endedInFrame);
  state.SetItemsProcessed(static_cast<std::int64_t>(seconds.size()));
}

void BM_ShotFrame(benchmark::State& state) {
  const int subLevel = static_cast<int>(state.range(0));
  ShotSession session;
  if (!StartSession(session, state)) return;
  std::vector<double> seconds;
  seconds.reserve(static_cast<size_t>(state.max_iterations));
  std::int64_t endedInFrame = 0;
  for (auto _ : state) {
    if (!ReachTimedFlight(session, subLevel, state)) break;
    const SteadyClock::time_point begin = SteadyClock::now();
    ShotSession::StepFrame();
    const double elapsed = std::chrono::duration<double>(SteadyClock::now() - begin).count();
    state.SetIterationTime(elapsed);
    seconds.push_back(elapsed);
    if (!session.BallInFlight()) ++endedInFrame;
  }
  ReportFrames(state, seconds, session, endedInFrame);
}
BENCHMARK(BM_ShotFrame)
    ->ArgName("sublevel")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_ShotFramePhases(benchmark::State& state) {
  ShotSession session;
  if (!StartSession(session, state)) return;
  FramePhaseProbe& probe = Probe();
  probe.Clear();
  std::vector<double> seconds;
  seconds.reserve(static_cast<size_t>(state.max_iterations));
  std::int64_t endedInFrame = 0;
  for (auto _ : state) {
    if (!ReachTimedFlight(session, 0, state)) break;
    probe.SetRecording(true);
    const SteadyClock::time_point begin = SteadyClock::now();
    probe.BeginFrame();
    ShotSession::StepFrame();
    probe.EndFrame();
    const double elapsed = std::chrono::duration<double>(SteadyClock::now() - begin).count();
    probe.SetRecording(false);
    state.SetIterationTime(elapsed);
    seconds.push_back(elapsed);
    if (!session.BallInFlight()) ++endedInFrame;
  }
  ReportFrames(state, seconds, session, endedInFrame);
  for (int p = 0; p < FramePhaseProbe::kPhaseCount; ++p) {
    const auto phase = static_cast<FramePhaseProbe::Phase>(p);
    state.counters[std::string(FramePhaseProbe::PhaseName(phase)) + "_us"] =
        probe.MeanNanoseconds(phase) / 1e3;
  }
  // The frame loop visits every component in every update phase; these set the scale.
  state.counters["objects"] = static_cast<double>(platform::detail::AllObjects().size());
  state.counters["components"] = static_cast<double>(platform::detail::AllComponents().size());
  state.counters["fixed_steps_per_frame"] =
      probe.Frames() > 0 ? static_cast<double>(probe.FixedSteps()) / static_cast<double>(probe.Frames())
                         : 0.0;
}
BENCHMARK(BM_ShotFramePhases)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A hidden game window without vsync; null (the benchmark skipped, not failed) without GL.
std::unique_ptr<platform::Window> OpenHiddenWindow(benchmark::State& state) {
  platform::WindowOptions options;
  options.hidden = true;
  platform::WindowOpenError error;
  auto window = platform::Window::Open(options, error);
  if (!window) {
    state.SkipWithError(("no window: " + error.message).c_str());
    return nullptr;
  }
  window->PumpEvents();
  return window;
}

void PresentAndFinish(platform::Window& window) {
  window.Present();
  glFinish();
}

void BM_RenderedShotFrame(benchmark::State& state) {
  auto window = OpenHiddenWindow(state);
  if (!window) return;
  {
    ShotSession session;
    if (!StartSession(session, state)) return;
    std::vector<double> seconds;
    seconds.reserve(static_cast<size_t>(state.max_iterations));
    std::int64_t endedInFrame = 0;
    platform::FrameStats stats;
    for (auto _ : state) {
      if (!ReachTimedFlight(session, 0, state)) break;
      platform::Time::SetVSyncCount(0);  // each boot resets the time settings
      const SteadyClock::time_point begin = SteadyClock::now();
      window->PumpEvents();
      ShotSession::StepFrame();
      PresentAndFinish(*window);
      const double elapsed = std::chrono::duration<double>(SteadyClock::now() - begin).count();
      state.SetIterationTime(elapsed);
      seconds.push_back(elapsed);
      stats = platform::RenderSystem::LastStats();
      if (!session.BallInFlight()) ++endedInFrame;
    }
    ReportFrames(state, seconds, session, endedInFrame);
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["instances"] = static_cast<double>(stats.meshInstances);
    state.counters["merged"] = static_cast<double>(stats.mergedRenderers);
    state.counters["merges"] = static_cast<double>(stats.merges);
    session.ClearWorld();
  }
  window.reset();
}
BENCHMARK(BM_RenderedShotFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ClearAndPresent(benchmark::State& state) {
  auto window = OpenHiddenWindow(state);
  if (!window) return;
  platform::Time::SetVSyncCount(0);
  std::vector<double> seconds;
  seconds.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    const SteadyClock::time_point begin = SteadyClock::now();
    window->PumpEvents();
    window->Renderer().ClearOnly();
    PresentAndFinish(*window);
    const double elapsed = std::chrono::duration<double>(SteadyClock::now() - begin).count();
    state.SetIterationTime(elapsed);
    seconds.push_back(elapsed);
  }
  const double median = Percentile(seconds, 0.5);
  state.counters["median_us"] = median * 1e6;
  state.counters["min_us"] = *std::min_element(seconds.begin(), seconds.end()) * 1e6;
  state.counters["fps_median"] = median > 0 ? 1.0 / median : 0.0;
}
BENCHMARK(BM_ClearAndPresent)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The scene load of a start-up (SampleScene with its environment and interface, every Awake),
// from an empty world.
void BM_LoadScene(benchmark::State& state) {
  ShotSession session;
  if (!session.Open()) return Fail(state, session.Error());
  for (auto _ : state) {
    session.ClearWorld();
    const SteadyClock::time_point begin = SteadyClock::now();
    const bool loaded = session.LoadScene();
    state.SetIterationTime(std::chrono::duration<double>(SteadyClock::now() - begin).count());
    if (!loaded) return Fail(state, session.Error());
  }
  state.counters["objects"] = static_cast<double>(platform::detail::AllObjects().size());
}
BENCHMARK(BM_LoadScene)->UseManualTime()->Unit(benchmark::kMillisecond);

// The level template's instance as a main-level load builds it behind the fader, in the loaded scene
// (the destruction of the instance and the frame that releases it are not timed).
void BM_InstantiateLevelTemplate(benchmark::State& state) {
  ShotSession session;
  if (!session.Open()) return Fail(state, session.Error());
  session.ClearWorld();
  if (!session.LoadScene()) return Fail(state, session.Error());
  for (auto _ : state) {
    const SteadyClock::time_point begin = SteadyClock::now();
    platform::GameObject* level = ShotSession::InstantiateLevelTemplate();
    state.SetIterationTime(std::chrono::duration<double>(SteadyClock::now() - begin).count());
    if (!level) return Fail(state, "the level template does not load");
    platform::Destroy(*level);
    ShotSession::StepFrame();  // releases it
  }
}
BENCHMARK(BM_InstantiateLevelTemplate)->UseManualTime()->Unit(benchmark::kMillisecond);

// The frame loop's fixed price per component: a world of N objects, each with one component that
// overrides no life-cycle call (as the scenery's mesh renderers), and no game at all.
class IdleComponent final : public platform::Component {};

void BM_FrameOfIdleComponents(benchmark::State& state) {
  ShotSession session;  // the manual clock
  session.ClearWorld();
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    platform::GameObject::Create("Idle").AddComponent<IdleComponent>();
  }
  ShotSession::StepFrame();  // the Start phase
  for (auto _ : state) ShotSession::StepFrame();
  if (state.range(0) > 0) {
    state.counters["per_component"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
  session.ClearWorld();
}
BENCHMARK(BM_FrameOfIdleComponents)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Before the game's modules attach to the frame hooks, so that these handlers run first.
  Probe().AttachEarly();
  // The level flow's information lines would drown the table; warnings and errors still show.
  if (std::getenv("CK_BENCH_LOG") == nullptr) platform::Log::SetMinimumChannel(platform::LogChannel::Warning);
  // The game's identity and content, found as curvekick finds them, whatever the working directory.
  if (!curvekick::Application::HandInIdentity({}, std::cerr)) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return g_anyFailed ? 1 : 0;
}
