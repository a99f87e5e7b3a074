// The HTTP client's frame cost: HttpClient::Pump() once a frame while form posts to the local tracker
// (HTTPS on loopback) wait for slow answers. The transfers run on the client's network thread, so a
// pump only hands over new requests and finished results; its goal is to stay well inside a frame
// (under 5 ms) even while connections are set up and answers are pending.
//
// BM_PumpWhileAnswersArePending/N: N requests in flight at once, each answered after 2 s; every
// iteration is one pump of a 60 Hz frame (the sleep between frames is not timed). median_us and
// max_us are taken over every pump, new connections and TLS handshakes included.
//
//   bench_http --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/net/HttpClient.h"
#include "tools/tracker-dev/TrackerServer.h"

namespace {

using platform::HttpClient;
using platform::HttpForm;
using platform::HttpRequest;
using SteadyClock = std::chrono::steady_clock;

constexpr double kAnswerDelaySeconds = 2;

struct Tracker {
  std::filesystem::path dir;
  std::unique_ptr<trackerdev::TrackerServer> server;

  Tracker() {
    dir = std::filesystem::temp_directory_path() / ("bench_http." + std::to_string(::getpid()));
    trackerdev::TrackerOptions options;
    options.dataDir = dir;
    server = std::make_unique<trackerdev::TrackerServer>(std::move(options));
    if (!server->Start()) server.reset();
  }
  ~Tracker() {
    if (server) server->Stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

Tracker& SharedTracker() {
  static Tracker tracker;
  return tracker;
}

double Percentile(std::vector<double>& samples, double fraction) {
  if (samples.empty()) return 0.0;
  const auto index = static_cast<size_t>(fraction * static_cast<double>(samples.size() - 1));
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(index), samples.end());
  return samples[index];
}

void BM_PumpWhileAnswersArePending(benchmark::State& state) {
  Tracker& tracker = SharedTracker();
  if (!tracker.server) {
    state.SkipWithError("the local tracker does not start");
    return;
  }
  trackerdev::EndpointFault slow;
  slow.delaySeconds = kAnswerDelaySeconds;
  tracker.server->SetFault("performance", slow);
  platform::HttpRequestOptions options;
  options.timeoutSeconds = 0;
  options.caFile = tracker.server->CaFile().string();

  std::vector<std::shared_ptr<HttpRequest>> requests;
  std::vector<double> seconds;
  seconds.reserve(static_cast<size_t>(state.max_iterations));
  int answered = 0;
  for (auto _ : state) {
    // A new batch as soon as the last one is answered, so the timed pumps always have posts waiting.
    const bool allDone =
        std::all_of(requests.begin(), requests.end(), [](const auto& r) { return r->IsDone(); });
    if (allDone) {
      for (const auto& request : requests) answered += request->Status() == 200;
      requests.clear();
      for (std::int64_t i = 0; i < state.range(0); ++i) {
        requests.push_back(HttpClient::PostForm(tracker.server->BaseUrl() + "/performance",
                                                HttpForm().Add("fps", "60"), options));
      }
    }
    const SteadyClock::time_point begin = SteadyClock::now();
    HttpClient::Pump();
    const double elapsed = std::chrono::duration<double>(SteadyClock::now() - begin).count();
    state.SetIterationTime(elapsed);
    seconds.push_back(elapsed);
    std::this_thread::sleep_for(std::chrono::microseconds(16667));
  }
  HttpClient::AbortAll();
  state.counters["median_us"] = Percentile(seconds, 0.5) * 1e6;
  state.counters["p99_us"] = Percentile(seconds, 0.99) * 1e6;
  state.counters["max_us"] = seconds.empty() ? 0.0 : *std::max_element(seconds.begin(), seconds.end()) * 1e6;
  state.counters["answered"] = answered;
}
BENCHMARK(BM_PumpWhileAnswersArePending)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(300)  // five seconds of frames: two batches answered, a third in flight
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
