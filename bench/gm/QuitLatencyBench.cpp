// How long the game takes to end once asked to quit while the GM client's requests hang: the real
// game (the app's own start-up and shutdown) against the local tracker, which receives every request
// and answers none. Goal: at most 50 ms from the quit request (SIGTERM, as an interrupt or a session
// manager sends it) to the end of the process.
//
// Each iteration runs this program again as the game (--quit-child): it registers with the tracker
// and, once that request is out, posts 7 more with the client's envelope, so that 8 are in flight.
// When the tracker has received all 8, the quit request is sent and the time to the child's exit is
// taken. Then the child's preference store is checked: the identity and the last-active date are
// stored (stored = 1), though no request was ever answered.
//
// BM_QuitWithRequestsInFlight/8 is that; /0 is the same game started with --offline (nothing in
// flight), quit once its first playable frame is logged: the baseline of the game's own shutdown.
//
//   bench_gm_quit --benchmark_repetitions=15 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "gm/core/VelGm.h"
#include "platform/core/Engine.h"
#include "platform/net/HttpClient.h"
#include "platform/prefs/PreferenceStore.h"
#include "tools/tracker-dev/TrackerServer.h"

extern char** environ;

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::string_view kChildFlag = "--quit-child";
constexpr int kRequestsInFlight = 8;
constexpr double kNeverSeconds = 3600;

// In the child: once the initialize request is out, 7 more posts that will never be answered.
void PostTheOthersOnce() {
  static bool posted = false;
  if (posted || !ZintarGM::VelGm::Config() || platform::HttpClient::InFlightCount() < 1) return;
  posted = true;
  for (int i = 1; i < kRequestsInFlight; ++i) {
    platform::HttpForm form = ZintarGM::VelGm::CreateRequest();
    form.Add("playerId", "0").Add("sessionDuration", std::to_string(i));
    platform::HttpClient::PostForm(ZintarGM::VelGm::EndpointUrl("updateSession"), form);
  }
}

int RunGame(int argc, char** argv) {
  platform::Engine::BeforeRoutinesPhase().Subscribe(&PostTheOthersOnce);
  std::vector<const char*> arguments = {"curvekick"};
  for (int i = 0; i < argc; ++i) arguments.push_back(argv[i]);
  return curvekick::Application::Main(static_cast<int>(arguments.size()), arguments.data(), std::cout,
                                      std::cerr);
}

pid_t SpawnGame(const std::vector<std::string>& options, const std::filesystem::path& logFile) {
  std::vector<std::string> arguments = {"/proc/self/exe", std::string(kChildFlag)};
  arguments.insert(arguments.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0600);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool FileHas(const std::filesystem::path& file, std::string_view text) {
  std::ifstream in(file);
  const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return content.find(text) != std::string::npos;
}

bool StoredBeforeAnyAnswer(const std::filesystem::path& dataDir) {
  platform::PreferenceStore store(dataDir / "preferences.sqlite");
  return store.HasKey("gmDeviceId") && store.HasKey("gmIsFirstTime") && store.HasKey("gmInitialLaunchTime") &&
         store.HasKey("gmLastActiveAt");
}

void BM_QuitWithRequestsInFlight(benchmark::State& state) {
  const auto inFlight = static_cast<size_t>(state.range(0));
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("bench_gm_quit." + std::to_string(::getpid()));
  int run = 0;
  int stored = 0;
  for (auto _ : state) {
    const std::filesystem::path dataDir = root / ("game-" + std::to_string(run++));
    trackerdev::TrackerOptions options;
    options.dataDir = root / "tracker";
    trackerdev::TrackerServer tracker(options);
    if (!tracker.Start()) {
      state.SkipWithError("the local tracker does not start");
      break;
    }
    trackerdev::EndpointFault never;
    never.delaySeconds = kNeverSeconds;
    tracker.SetFault("initialize", never);
    tracker.SetFault("updateSession", never);

    std::vector<std::string> gameOptions = {
        "--headless",      "--data-dir",   dataDir.string(),         "--tracker",
        tracker.BaseUrl(), "--tracker-ca", tracker.CaFile().string()};
    if (inFlight == 0) gameOptions.push_back("--offline");
    const std::filesystem::path log = root / "game.log";
    const pid_t game = SpawnGame(gameOptions, log);
    auto ready = [&] {
      return inFlight == 0 ? FileHas(log, "first playable frame") : tracker.Requests().size() >= inFlight;
    };
    const auto deadline = SteadyClock::now() + std::chrono::seconds(30);
    while (!ready() && SteadyClock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (game < 0 || !ready()) {
      if (game > 0) ::kill(game, SIGKILL), ::waitpid(game, nullptr, 0);
      state.SkipWithError("the game did not get ready (see game.log in the temporary folder)");
      break;
    }

    const SteadyClock::time_point asked = SteadyClock::now();
    ::kill(game, SIGTERM);
    int status = 0;
    ::waitpid(game, &status, 0);
    state.SetIterationTime(std::chrono::duration<double>(SteadyClock::now() - asked).count());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the game did not end cleanly");
      break;
    }
    stored += StoredBeforeAnyAnswer(dataDir) ? 1 : 0;
    tracker.Stop();
  }
  state.counters["in_flight"] = static_cast<double>(inFlight);
  state.counters["stored"] = run > 0 ? static_cast<double>(stored) / run : 0.0;
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}
BENCHMARK(BM_QuitWithRequestsInFlight)
    ->Arg(kRequestsInFlight)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && argv[1] == kChildFlag) return RunGame(argc - 2, argv + 2);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
