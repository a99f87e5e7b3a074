// A thousand main-level loads in one headless run, each through the real level flow (the fader's
// transition, the previous level destroyed, the next template built, the environment swapped when the
// level range changes): what the resident set grows by over them. A level load that leaks shows here
// as growth that rises with the count; the goal is less than 1 MiB for the thousand.
//
// The levels cycle through player levels 2 to 16 (every template, both environments; level 1 starts a
// tutorial that a second load of it would interrupt). Forty loads
// run first, untimed and uncounted, so that caches and the allocator's pools have settled.
// Counters: rss_growth_kib (over the thousand), ms_per_load, loads.
//
// BM_DrawCallsOfEveryLevel loads every player level from 1 to 12 plus the length of the level list
// (every template by day, and by night from level 12 on) and counts the draw calls of a frame once the
// fader has gone, as the window would draw it (the null renderer builds the same frame): the most of
// any level, and which one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "bench/game/ShotSession.h"
#include "game/flow/LevelController.h"
#include "game/ui/CrossfadeBehaviour.h"
#include "platform/core/Event.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/tween/Tweens.h"

namespace {

using bench::ShotSession;

constexpr int kLoads = 1000;
constexpr int kWarmUpLoads = 40;
constexpr int kLevels = 16;
constexpr int kMaxFramesPerLoad = 600;

long ResidentKib() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Changes to main level `levelNo` through the level controller (the current one is disposed of, the
// next one loaded behind the fader) and steps frames until it is loaded.
bool LoadLevel(int levelNo, const int& loaded) {
  LevelController* controller = LevelController::instance();
  if (!controller) return false;
  const int before = loaded;
  controller->ChangeLevelTo(levelNo);
  for (int frame = 0; frame < kMaxFramesPerLoad && loaded == before; ++frame) ShotSession::StepFrame();
  return loaded != before;
}

void BM_ThousandLevelLoads(benchmark::State& state) {
  ShotSession session;
  if (!session.Open()) return state.SkipWithError(session.Error().c_str());
  session.ClearWorld();
  if (!session.LoadScene()) return state.SkipWithError(session.Error().c_str());
  int loaded = 0;
  platform::Subscription counting = LevelController::MainLevelLoaded.SubscribeScoped([&loaded] { ++loaded; });
  for (int frame = 0; frame < kMaxFramesPerLoad && loaded == 0; ++frame) ShotSession::StepFrame();
  for (int i = 0; i < kWarmUpLoads; ++i) {
    if (!LoadLevel(i % (kLevels - 1) + 2, loaded)) return state.SkipWithError("a level did not load");
  }
  long growth = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    const long before = ResidentKib();
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < kLoads; ++i) {
      if (!LoadLevel(i % (kLevels - 1) + 2, loaded)) return state.SkipWithError("a level did not load");
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    growth = ResidentKib() - before;
    state.SetIterationTime(seconds);
  }
  state.counters["rss_growth_kib"] = static_cast<double>(growth);
  state.counters["ms_per_load"] = seconds * 1000.0 / kLoads;
  state.counters["loads"] = kLoads;
  session.ClearWorld();
}
BENCHMARK(BM_ThousandLevelLoads)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

bool FaderGone() {
  CrossfadeBehaviour* fader = CrossfadeBehaviour::Instance();
  return !fader || (fader->CoverAlpha() <= 0.0f && !platform::Tweens::IsTweening(fader->Image()));
}

void BM_DrawCallsOfEveryLevel(benchmark::State& state) {
  ShotSession session;
  if (!session.Open()) return state.SkipWithError(session.Error().c_str());
  session.ClearWorld();
  if (!session.LoadScene()) return state.SkipWithError(session.Error().c_str());
  platform::RenderSystem::Install(std::make_unique<platform::NullRenderer>());
  int loaded = 0;
  platform::Subscription counting = LevelController::MainLevelLoaded.SubscribeScoped([&loaded] { ++loaded; });
  for (int frame = 0; frame < kMaxFramesPerLoad && loaded == 0; ++frame) ShotSession::StepFrame();
  int most = 0, busiest = 0, levels = 0;
  for (auto _ : state) {
    LevelController* controller = LevelController::instance();
    const int last = 12 + (controller ? static_cast<int>(controller->Levels().size()) : 0);
    for (int level = 1; level <= last; ++level) {
      if (!LoadLevel(level, loaded)) return state.SkipWithError("a level did not load");
      for (int frame = 0; frame < kMaxFramesPerLoad && !FaderGone(); ++frame) ShotSession::StepFrame();
      ShotSession::StepFrame();
      const int drawCalls = platform::RenderSystem::LastStats().drawCalls;
      if (drawCalls > most) {
        most = drawCalls;
        busiest = level;
      }
      ++levels;
    }
  }
  platform::RenderSystem::Uninstall();
  state.counters["max_draw_calls"] = most;
  state.counters["busiest_level"] = busiest;
  state.counters["levels"] = levels;
  session.ClearWorld();
}
BENCHMARK(BM_DrawCallsOfEveryLevel)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
