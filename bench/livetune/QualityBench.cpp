// The price of a quality level: the shipped level (SampleScene, settled, waiting for the first shot)
// drawn in a hidden 540 x 960 window (llvmpipe when there is no GPU) at the quality the live tune
// applies through the GM host, which turns it into the scene's resolution, (level + 8) / 18 of the
// picture on each side. Each frame runs the whole frame loop, is presented and ends with glFinish, so
// the figure is the frame's cost and not its queueing.
//
// Figures: median_ms and fps_median over the timed frames; render_w x render_h is the scene target,
// picture_w x picture_h what the player sees (the same at every level); triangles those the last
// frame's scene submitted. BM_QualityRatio draws levels
// 10 and 1 alternately in one run and reports the median of level 1 over that of level 10 (ratio).
// Without a GL context every benchmark is skipped.
//
//   bench_livetune --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/ComponentTypes.h"
#include "game/ui/CrossfadeBehaviour.h"
#include "gm/core/VelGmController.h"
#include "gm/livetune/VelGmLiveTune.h"
#include "gm/log/VelLog.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene3d/Screen.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"
#include "platform/tween/Tweens.h"
#include "platform/window/Window.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
using ZintarGM::VelGmLiveTune;

bool g_anyFailed = false;

void Fail(benchmark::State& state, const std::string& message) {
  g_anyFailed = true;
  state.SkipWithError(message.c_str());
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                   values.end());
  return values[values.size() / 2];
}

bool ScreenIsClear() {
  CrossfadeBehaviour* fader = CrossfadeBehaviour::Instance();
  return fader && fader->CoverAlpha() <= 0.0f && !platform::Tweens::IsTweening(fader->Image());
}

// The game in a hidden window, settled on its first level, with the GM host and its live tune.
class QualitySession {
 public:
  QualitySession() : _clock(std::make_shared<platform::ManualClock>()) {
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; _dataDir.empty(); ++attempt) {
      auto path = base / ("ck-bench-quality-" + std::to_string(::getpid()) + "-" + std::to_string(attempt));
      std::error_code error;
      if (std::filesystem::create_directory(path, error)) _dataDir = path;
      if (error) break;
    }
  }
  ~QualitySession() {
    _window.reset();
    platform::Engine::Reset();
    platform::Preferences::SetStore(nullptr);
    std::error_code ignored;
    if (!_dataDir.empty()) std::filesystem::remove_all(_dataDir, ignored);
  }

  // Empty on success, else why not.
  std::string Open() {
    if (_dataDir.empty()) return "cannot create a temporary data directory";
    curvekick::RegisterComponentTypes();
    VelGmLiveTune::Register();
    platform::Engine::SetClock(_clock);
    platform::Engine::Reset();
    if (!platform::Preferences::OpenInDirectory(_dataDir)) return "cannot open the preference store";
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    platform::WindowOptions options;
    options.hidden = true;
    platform::WindowOpenError error;
    _window = platform::Window::Open(options, error);
    if (!_window) return "no window: " + error.message;
    _window->PumpEvents();
    if (!platform::SceneManager::LoadScene("SampleScene")) return "SampleScene does not load";
    if (platform::FindFirstOnActiveObject<ZintarGM::VelGmControllerBase>() == nullptr) {
      platform::GameObject::Create("VelGmController").AddComponent<ZintarGames::VelGmController>();
    }
    if (VelGmLiveTune::Instance() == nullptr) return "no live tune: the GM host made no facade";
    for (int frame = 0; frame < 600 && !ScreenIsClear(); ++frame) Frame();
    if (!ScreenIsClear()) return "the first level did not settle within 10 s";
    return {};
  }

  void Apply(int qualitySetting) {
    VelGmLiveTune::Instance()->SetQualitySetting(qualitySetting);
    platform::Time::SetVSyncCount(0);
    Frame();  // the first frame at a new size also makes its target
  }

  // One whole frame, presented and finished; its wall-clock seconds.
  double Frame() {
    const SteadyClock::time_point begin = SteadyClock::now();
    _window->PumpEvents();
    platform::Engine::StepFrame(1.0 / 60);
    _window->Present();
    glFinish();
    return std::chrono::duration<double>(SteadyClock::now() - begin).count();
  }

 private:
  std::filesystem::path _dataDir;
  std::shared_ptr<platform::ManualClock> _clock;
  std::unique_ptr<platform::Window> _window;
};

void ReportSizes(benchmark::State& state) {
  const platform::FrameStats stats = platform::RenderSystem::LastStats();
  state.counters["render_w"] = stats.renderWidth;
  state.counters["render_h"] = stats.renderHeight;
  state.counters["triangles"] = static_cast<double>(stats.triangles);
  state.counters["picture_w"] = platform::Screen::Width();
  state.counters["picture_h"] = platform::Screen::Height();
}

void BM_LevelAtQuality(benchmark::State& state) {
  const int quality = static_cast<int>(state.range(0));
  QualitySession session;
  if (const std::string error = session.Open(); !error.empty()) return Fail(state, error);
  session.Apply(quality);
  std::vector<double> seconds;
  for (auto _ : state) {
    const double elapsed = session.Frame();
    state.SetIterationTime(elapsed);
    seconds.push_back(elapsed);
  }
  const double median = Median(seconds);
  state.counters["median_ms"] = median * 1e3;
  state.counters["fps_median"] = median > 0 ? 1.0 / median : 0.0;
  ReportSizes(state);
  const int expectedWidth =
      static_cast<int>(std::nearbyint(540.0f * static_cast<float>(quality + 8) / 18.0f));
  if (platform::RenderSystem::LastStats().renderWidth != expectedWidth || platform::Screen::Width() != 540) {
    Fail(state, "quality " + std::to_string(quality) + " drew the scene at " +
                    std::to_string(platform::RenderSystem::LastStats().renderWidth) + " wide, not " +
                    std::to_string(expectedWidth) + ", or changed the picture");
  }
}
BENCHMARK(BM_LevelAtQuality)
    ->Arg(10)
    ->Arg(6)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// Levels 10 and 1 alternately, frame by frame, so that both see the same machine load.
void BM_QualityRatio(benchmark::State& state) {
  QualitySession session;
  if (const std::string error = session.Open(); !error.empty()) return Fail(state, error);
  std::vector<double> full, lowest;
  for (auto _ : state) {
    session.Apply(10);
    const double atFull = session.Frame();
    session.Apply(1);
    const double atLowest = session.Frame();
    state.SetIterationTime(atFull + atLowest);
    full.push_back(atFull);
    lowest.push_back(atLowest);
  }
  const double fullMedian = Median(full), lowestMedian = Median(lowest);
  state.counters["q10_median_ms"] = fullMedian * 1e3;
  state.counters["q1_median_ms"] = lowestMedian * 1e3;
  state.counters["ratio"] = fullMedian > 0 ? lowestMedian / fullMedian : 0.0;
  ReportSizes(state);
}
BENCHMARK(BM_QualityRatio)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("CK_BENCH_LOG") == nullptr) platform::Log::SetMinimumChannel(platform::LogChannel::Warning);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return g_anyFailed ? 1 : 0;
}
