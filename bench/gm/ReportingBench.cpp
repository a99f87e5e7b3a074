// The reporting services' costs: the client's share of a frame while a heavy backlog is stored and
// sent, and the store cost of one finished step.
//
//   BM_EmptySceneFrame    the engine's frame with nothing in it (the baseline of the run)
//   BM_ReportingFrame     a scene holding only the client's host component, registered with the local
//                         tracker over HTTPS, that starts with 100 finished steps and a 500-entry
//                         session outbox stored. The tracker refuses both (HTTP 500), so every 10 s
//                         both are stored and sent again; meanwhile a step finishes every second
//                         (merged into the 100, stored, sent) and every 5 s a pause makes a session
//                         entry (the outbox read, grown, written and sent). Goal: the client's median
//                         work per frame <= 50 us, no frame above 2 ms of client work.
//   BM_StoreFinishedStep  one StopProgress with 100 finished steps stored: the merge, the store's
//                         write of all of them and the send's start. Goal: median <= 200 us.
//
// Frames run on a manual clock moved by 1/60 s, with 1 ms of real time between frames (not timed)
// for the tracker's answers. client_median_us and client_max_us are the frame's median and maximum
// less the empty frame's median measured in the same run.
//
//   bench_gm_reporting --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// CK_BENCH_SLOWEST=1 in the environment lists the slowest frames of BM_ReportingFrame on stderr.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/gm/GmBenchHost.h"
#include "gm/core/VelGm.h"
#include "gm/core/VelGmControllerBase.h"
#include "gm/core/VelGmCoreTypes.h"
#include "gm/reporting/ReportingServices.h"
#include "gm/reporting/SentSessionDataContainer.h"
#include "gm/reporting/VelGmPlayerProgress.h"
#include "gm/utils/SerializableDictionary.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/device/Device.h"
#include "platform/net/HttpClient.h"
#include "platform/prefs/Preferences.h"
#include "platform/serial/JsonRecord.h"
#include "platform/time/Clock.h"
#include "tools/tracker-dev/TrackerServer.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
using ZintarGM::VelGmPlayerProgress;
constexpr double kFrameSeconds = 1.0 / 60;
constexpr int kStoredSteps = 100;
constexpr int kOutboxEntries = 500;

double g_emptyMedianSeconds = 0;

// The shared host, with the client's types registered once.
struct Fixture : gmbench::GmBenchHost {
  Fixture() : GmBenchHost("bench_gm_reporting") {
    ZintarGM::RegisterVelGmCoreTypes();
    ZintarGM::RegisterReportingServices();
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

using gmbench::Percentile;

// What a long offline stretch leaves: finished steps of 100 levels and a 500-entry outbox.
void StoreBacklog() {
  VelGmPlayerProgress::ProgressDictionary steps;
  for (int level = 1; level <= kStoredSteps; ++level) {
    ZintarGM::Models::PlayerProgress step;
    step.stepName = VelGmPlayerProgress::StepName(level);
    step.stepCount = 3;
    step.stepDuration = 95;
    step.status = 1;
    steps.Add(step.Key(), step);
  }
  platform::Preferences::SetString(VelGmPlayerProgress::PlayerProgressKey, platform::ToJson(steps));
  platform::Preferences::SetInt(VelGmPlayerProgress::GameStartKey, 1);

  ZintarGM::Models::UpdateSession::SentSessionDataContainer outbox;
  const std::string impressions = R"({"impressionDataList":[{"g":"","n":"NaN","f":"","c":2,"r":0.0}]})";
  for (int i = 0; i < kOutboxEntries; ++i)
    outbox.impressionDataList.emplace_back("1_" + std::to_string(1700000000 + 30 * i), 30, impressions);
  platform::Preferences::SetString("gmSentImpressionData", platform::ToJson(outbox));
}

// A fresh engine on a manual clock and a fresh preference file (with the backlog when asked), with
// `scene` loaded.
std::shared_ptr<platform::ManualClock> Boot(Fixture& fixture, const char* scene, int run, bool backlog,
                                            bool online = true) {
  auto clock = std::make_shared<platform::ManualClock>();
  platform::Engine::SetClock(clock);
  platform::Engine::Reset();
  platform::Preferences::OpenInDirectory(fixture.dir / ("prefs-" + std::to_string(run)));
  if (backlog) StoreBacklog();
  platform::Device::OverrideReachability(online ? platform::Reachability::ReachableViaLocalAreaNetwork
                                                : platform::Reachability::NotReachable);
  if (fixture.tracker) platform::HttpClient::SetDefaultCaFile(fixture.tracker->CaFile().string());
  if (fixture.tracker) ZintarGM::VelGmControllerBase::Overrides.trackerUrl = fixture.tracker->BaseUrl();
  platform::SceneManager::SetContentRoot(fixture.dir / "content");
  platform::SceneManager::LoadScene(scene);
  return clock;
}

void Report(benchmark::State& state, const std::vector<double>& seconds, bool client = true) {
  const double max = seconds.empty() ? 0.0 : *std::max_element(seconds.begin(), seconds.end());
  const double median = Percentile(seconds, 0.5);
  state.counters["median_us"] = median * 1e6;
  state.counters["p99_us"] = Percentile(seconds, 0.99) * 1e6;
  state.counters["max_us"] = max * 1e6;
  if (client && g_emptyMedianSeconds > 0) {
    state.counters["client_median_us"] = (median - g_emptyMedianSeconds) * 1e6;
    state.counters["client_max_us"] = (max - g_emptyMedianSeconds) * 1e6;
  }
}

void BM_EmptySceneFrame(benchmark::State& state) {
  Fixture& fixture = Shared();
  static int run = 0;
  auto clock = Boot(fixture, "Empty", run++, false);
  std::vector<double> seconds;
  for (auto _ : state) {
    clock->Advance(kFrameSeconds);
    const SteadyClock::time_point begin = SteadyClock::now();
    platform::Engine::RunFrame();
    const double elapsed = std::chrono::duration<double>(SteadyClock::now() - begin).count();
    state.SetIterationTime(elapsed);
    seconds.push_back(elapsed);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Report(state, seconds, false);
  g_emptyMedianSeconds = Percentile(seconds, 0.5);
  platform::Engine::Reset();
}
BENCHMARK(BM_EmptySceneFrame)->Iterations(3000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ReportingFrame(benchmark::State& state) {
  Fixture& fixture = Shared();
  if (!fixture.tracker) {
    state.SkipWithError("the local tracker does not start");
    return;
  }
  fixture.tracker->ClearFaults();
  fixture.tracker->ClearRequests();
  trackerdev::EndpointFault refused;
  refused.httpStatus = 500;
  fixture.tracker->SetFault("updatePlayerProgress", refused);
  fixture.tracker->SetFault("updateSessionData", refused);
  static int run = 100;
  auto clock = Boot(fixture, "Host", run++, true);

  // Registered first (not timed): the backlog's first sends leave at initialization.
  for (int frame = 0; frame < 600 && !ZintarGM::VelGmControllerBase::IsInitialized(); ++frame) {
    clock->Advance(kFrameSeconds);
    platform::Engine::RunFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  VelGmPlayerProgress* progress = ZintarGM::VelGm::PlayerProgress();
  if (progress == nullptr || !ZintarGM::VelGm::IsInitialized()) {
    state.SkipWithError("the client did not register");
    return;
  }

  std::vector<double> seconds;
  long frame = 0;
  int level = 1;
  for (auto _ : state) {
    ++frame;
    clock->Advance(kFrameSeconds);
    const SteadyClock::time_point begin = SteadyClock::now();
    // The game's calls happen inside a frame: they are the client's work of that frame.
    if (frame % 60 == 1) progress->StartProgress(level);
    if (frame % 60 == 0) {
      progress->StopProgress(level, 1);
      level = level % kStoredSteps + 1;
    }
    if (frame % 300 == 150) platform::Engine::RaisePause(true);
    if (frame % 300 == 160) platform::Engine::RaisePause(false);
    platform::Engine::RunFrame();
    const double elapsed = std::chrono::duration<double>(SteadyClock::now() - begin).count();
    state.SetIterationTime(elapsed);
    seconds.push_back(elapsed);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Report(state, seconds);
  if (std::getenv("CK_BENCH_SLOWEST")) {
    std::vector<std::pair<double, long>> slowest;
    for (std::size_t i = 0; i < seconds.size(); ++i)
      slowest.emplace_back(seconds[i], static_cast<long>(i) + 1);
    std::sort(slowest.rbegin(), slowest.rend());
    for (std::size_t i = 0; i < 12 && i < slowest.size(); ++i)
      std::fprintf(stderr, "frame %ld: %.0f us\n", slowest[i].second, slowest[i].first * 1e6);
  }
  state.counters["progress_sends"] =
      static_cast<double>(fixture.tracker->Requests("updatePlayerProgress").size());
  state.counters["session_sends"] =
      static_cast<double>(fixture.tracker->Requests("updateSessionData").size());
  fixture.tracker->ClearFaults();
  fixture.tracker->ClearRequests();
  platform::HttpClient::AbortAll();
  platform::Engine::Reset();
}
// 3000 frames: 50 s of game time, five retry cycles of both backlogs.
BENCHMARK(BM_ReportingFrame)->Iterations(3000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_StoreFinishedStep(benchmark::State& state) {
  Fixture& fixture = Shared();
  static int run = 200;
  // Offline, so the 100 stored steps stay (nothing is delivered) and each stop merges into them.
  auto clock = Boot(fixture, "Host", run++, true, false);
  clock->Advance(kFrameSeconds);
  platform::Engine::RunFrame();
  VelGmPlayerProgress* progress = ZintarGM::VelGm::PlayerProgress();
  if (progress == nullptr) {
    state.SkipWithError("no player progress");
    return;
  }
  std::vector<double> seconds;
  int level = 1;
  for (auto _ : state) {
    progress->StartProgress(level);
    clock->Advance(kFrameSeconds);
    platform::Engine::RunFrame();  // the last send's routine ends, so this stop starts a new one
    const SteadyClock::time_point begin = SteadyClock::now();
    progress->StopProgress(level, 1);
    const double elapsed = std::chrono::duration<double>(SteadyClock::now() - begin).count();
    state.SetIterationTime(elapsed);
    seconds.push_back(elapsed);
    level = level % kStoredSteps + 1;
  }
  Report(state, seconds, false);
  state.counters["stored_steps"] = static_cast<double>(progress->FinalizedProgress().Count());
  platform::Engine::Reset();
}
BENCHMARK(BM_StoreFinishedStep)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
