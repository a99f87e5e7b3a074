// The GM client's share of a frame while it registers and retries: the engine's frame run with a
// scene holding only the client's host component, against the local tracker over HTTPS, beside the
// same frame with an empty scene. Goal: no frame spends more than 0.5 ms in the client's work.
//
//   BM_EmptySceneFrame      the engine's frame with nothing in it (the baseline)
//   BM_ClientFrame/0        registering: every answer takes 0.3 s, then fails (HTTP 500), and is
//                           retried 10 s of game time later, over and over (retrying, failed,
//                           initializing); the host's start, the configuration and the first
//                           request are in the first frames
//   BM_ClientFrame/1        registered: the answer is taken, the remote settings set, the host
//                           initialized; afterwards only the connectivity watcher runs
//
// Each iteration is one frame on a manual clock moved by 1/60 s (so a 10 s retry comes after 600
// frames), with 1 ms of real time between frames, not timed, for the tracker's answers. median_us
// and max_us are over every frame; client_max_us is max_us less the empty frame's median measured
// in the same run.
//
//   bench_gm_frame --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "bench/gm/GmBenchHost.h"
#include "gm/core/VelGm.h"
#include "gm/core/VelGmControllerBase.h"
#include "gm/core/VelGmCoreTypes.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/device/Device.h"
#include "platform/net/HttpClient.h"
#include "platform/prefs/Preferences.h"
#include "platform/time/Clock.h"
#include "tools/tracker-dev/TrackerServer.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr double kFrameSeconds = 1.0 / 60;

double g_emptyMedianSeconds = 0;

// The shared host, with the client's types registered once.
struct Fixture : gmbench::GmBenchHost {
  Fixture() : GmBenchHost("bench_gm_frame") { ZintarGM::RegisterVelGmCoreTypes(); }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

using gmbench::Percentile;

// A fresh engine on a manual clock and a fresh preference file, with `scene` loaded.
std::shared_ptr<platform::ManualClock> Boot(Fixture& fixture, const char* scene, int run) {
  auto clock = std::make_shared<platform::ManualClock>();
  platform::Engine::SetClock(clock);
  platform::Engine::Reset();
  platform::Preferences::OpenInDirectory(fixture.dir / ("prefs-" + std::to_string(run)));
  platform::Device::OverrideReachability(platform::Reachability::ReachableViaLocalAreaNetwork);
  platform::HttpClient::SetDefaultCaFile(fixture.tracker->CaFile().string());
  ZintarGM::VelGmControllerBase::Overrides.trackerUrl = fixture.tracker->BaseUrl();
  platform::SceneManager::SetContentRoot(fixture.dir / "content");
  platform::SceneManager::LoadScene(scene);
  return clock;
}

void RunFrames(benchmark::State& state, platform::ManualClock& clock, std::vector<double>& seconds) {
  for (auto _ : state) {
    clock.Advance(kFrameSeconds);
    const SteadyClock::time_point begin = SteadyClock::now();
    platform::Engine::RunFrame();
    const double elapsed = std::chrono::duration<double>(SteadyClock::now() - begin).count();
    state.SetIterationTime(elapsed);
    seconds.push_back(elapsed);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void Report(benchmark::State& state, const std::vector<double>& seconds, bool client = true) {
  const double max = seconds.empty() ? 0.0 : *std::max_element(seconds.begin(), seconds.end());
  state.counters["median_us"] = Percentile(seconds, 0.5) * 1e6;
  state.counters["p99_us"] = Percentile(seconds, 0.99) * 1e6;
  state.counters["max_us"] = max * 1e6;
  if (client && g_emptyMedianSeconds > 0)
    state.counters["client_max_us"] = (max - g_emptyMedianSeconds) * 1e6;
}

void BM_EmptySceneFrame(benchmark::State& state) {
  Fixture& fixture = Shared();
  static int run = 0;
  auto clock = Boot(fixture, "Empty", run++);
  std::vector<double> seconds;
  RunFrames(state, *clock, seconds);
  Report(state, seconds, false);
  g_emptyMedianSeconds = Percentile(seconds, 0.5);
  platform::Engine::Reset();
}
BENCHMARK(BM_EmptySceneFrame)->Iterations(3000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ClientFrame(benchmark::State& state) {
  Fixture& fixture = Shared();
  if (!fixture.tracker) {
    state.SkipWithError("the local tracker does not start");
    return;
  }
  const bool answered = state.range(0) == 1;
  fixture.tracker->ClearFaults();
  if (!answered) {
    trackerdev::EndpointFault failing;
    failing.delaySeconds = 0.3;
    failing.httpStatus = 500;
    fixture.tracker->SetFault("initialize", failing);
  }
  static int run = 100;
  auto clock = Boot(fixture, "Host", run++);
  std::vector<double> seconds;
  RunFrames(state, *clock, seconds);
  Report(state, seconds);
  state.counters["requests"] = static_cast<double>(fixture.tracker->Requests("initialize").size());
  state.counters["initialized"] = ZintarGM::VelGm::IsInitialized() ? 1 : 0;
  fixture.tracker->ClearRequests();
  platform::HttpClient::AbortAll();
  platform::Engine::Reset();
}
// 3000 frames: 50 s of game time, five retry cycles when the tracker fails.
BENCHMARK(BM_ClientFrame)->Arg(0)->Arg(1)->Iterations(3000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
