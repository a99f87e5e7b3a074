// The frame of the busiest shot of the game, with every kind of level actor in play: the third
// sub-level of the last level ("Finale"), where the keeper dives, a wall of defenders jumps, a walker
// walks, a turret's bullets fly, a barrier slides, pickups spin and bob, a prop waits to break and the
// kicker kicks. The game runs as the level bot runs it (SampleScene headless, the replay seeds, pointer
// actions by screen position), shooting the stored winning drag of that sub-level; only frames that
// begin with the ball on its path are timed, and every actor kind is checked to be there.
//
// BM_ActorFrame is that frame headless (compare BM_ShotFrame of the same run), BM_RenderedActorFrame
// the same frame drawn in a hidden 540 x 960 window (compare BM_ClearAndPresent). Counters: median_us,
// p90_us, max_us over the timed frames (draw_calls, instances and triangles of the last one when
// drawn), main_cpu_us the median processor time the frames took on their own thread;
// keeper_diving, walls_jumping and bullets_out averaged over them. Drawn, submit_us is the median of
// the frame up to its present (the game's step and the renderer handing its draws to GL) and
// finish_us of the present and the wait for the rasteriser to finish.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/game/BenchFailure.h"
#include "game/play/BallBehavior.h"
#include "game/play/BarrageBehavior.h"
#include "game/play/BreakableObject.h"
#include "game/play/CollectableAnimation.h"
#include "game/play/GoalKeeperBehavior.h"
#include "game/play/GunBehavior.h"
#include "game/play/KickerBehavior.h"
#include "game/play/MovingObstacleBehavior.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/render/RenderSystem.h"
#include "platform/time/Time.h"
#include "platform/tween/Tweens.h"
#include "platform/window/Window.h"
#include "tools/levelbot/Aims.h"
#include "tools/levelbot/BotGame.h"
#include "tools/levelbot/LevelBot.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kLevelName = "Finale";
constexpr int kSubLevel = 3;

// The games' data directory, one per process, removed when the process ends (the shots' games live
// only inside a benchmark, so nothing uses it by then).
std::filesystem::path WorkDirectory() {
  struct Owned {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("ck-bench-actors-" + std::to_string(::getpid()));
    Owned() { std::filesystem::create_directories(path); }
    ~Owned() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Owned directory;
  return directory.path;
}

// What of the shot is in play in one frame.
struct Cast {
  GoalKeeperBehavior* keeper = nullptr;
  std::vector<BarrageBehavior*> defenders;
  std::vector<GunBehavior*> turrets;
  int walkers = 0, sliders = 0, pickups = 0, breakables = 0, kickers = 0;

  static Cast Find() {
    Cast cast;
    cast.keeper = platform::FindFirst<GoalKeeperBehavior>();
    for (platform::Component* component : platform::detail::AllComponents()) {
      if (!component->IsActiveAndEnabled()) continue;
      if (auto* defender = dynamic_cast<BarrageBehavior*>(component)) {
        cast.defenders.push_back(defender);
        cast.walkers += defender->idleMotion == Motion::SideWalking;
      }
      if (auto* turret = dynamic_cast<GunBehavior*>(component)) cast.turrets.push_back(turret);
      cast.sliders += dynamic_cast<MovingObstacleBehavior*>(component) != nullptr;
      cast.pickups += dynamic_cast<CollectableAnimation*>(component) != nullptr;
      cast.breakables += dynamic_cast<BreakableObject*>(component) != nullptr;
      cast.kickers += dynamic_cast<KickerBehavior*>(component) != nullptr;
    }
    return cast;
  }
  // The kind of actor this shot lacks, or "" when every kind is there.
  std::string Missing() const {
    if (!keeper) return "a keeper";
    if (static_cast<int>(defenders.size()) <= walkers) return "a wall";
    if (walkers == 0) return "a walker";
    if (turrets.empty()) return "a turret";
    if (sliders == 0) return "a moving obstacle";
    if (pickups == 0) return "a pickup";
    if (breakables == 0) return "a breakable prop";
    if (kickers == 0) return "a kicker";
    return "";
  }
};

class ActorShot {
 public:
  ActorShot() : _game(WorkDirectory()) {}

  bool Start(std::string& error) {
    if (!_game.Boot(1)) return Fail(error, _game.Error());
    const std::vector<std::string> names = _game.Levels();
    const auto found = std::find(names.begin(), names.end(), kLevelName);
    if (found == names.end()) return Fail(error, std::string("no level ") + kLevelName);
    _level = static_cast<int>(found - names.begin()) + 1;
    auto read = curvekick::ReplayFile::Read(levelbot::LevelBot::ReplayPath(
        std::filesystem::path(CK_SOURCE_DIR) / "replays" / "levels", kLevelName));
    if (const auto* replay = std::get_if<curvekick::Replay>(&read)) {
      const std::vector<levelbot::Drag> drags = levelbot::Aims::DragsOf(*replay);
      if (drags.size() >= kSubLevel) _drag = drags[kSubLevel - 1];
    }
    if (_drag.events.empty()) return Fail(error, "no stored winning drag for " + std::string(kLevelName));
    return Shoot(error);
  }

  // Untimed frames up to the next flight: a fresh boot, the flow's own steps to the sub-level, the drag.
  bool Shoot(std::string& error) {
    if (!_game.Boot(_level) || !_game.WaitUntilPlayable(1))
      return Fail(error, "the level never became playable");
    for (int shown = 1; shown < kSubLevel; ++shown) {
      _game.SkipSubLevel();
      if (!_game.WaitUntilPlayable(shown + 1)) return Fail(error, "the sub-level was not reached");
    }
    _game.StepFor(levelbot::LevelBot::kLookSeconds);
    cast = Cast::Find();
    if (const std::string missing = cast.Missing(); !missing.empty()) {
      return Fail(error,
                  std::string(kLevelName) + " sub-level " + std::to_string(kSubLevel) + " has no " + missing);
    }
    _game.Play(_drag);
    for (int frame = 0; frame < 60 && !InFlight(); ++frame) _game.Step();
    if (!InFlight()) return Fail(error, "the drag did not launch the ball");
    ++shots;
    return true;
  }

  bool InFlight() const {
    const BallBehavior* ball = _game.Ball();
    return ball && ball->isPathReady && !ball->isHit && ball->NormalizedT() > 0.0f &&
           ball->NormalizedT() < 1.0f;
  }
  void StepFrame() { _game.Step(); }

  Cast cast;
  int shots = 0;

 private:
  static bool Fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
  }

  levelbot::BotGame _game;
  int _level = 0;
  levelbot::Drag _drag;
};

// The calling thread's own processor time: what the frame costs the thread that submits it, whatever
// the rasteriser's threads do meanwhile (less moved by the machine's load than the elapsed time).
double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Percentile(std::vector<double>& samples, double fraction) {
  if (samples.empty()) return 0.0;
  const auto index = static_cast<size_t>(fraction * static_cast<double>(samples.size() - 1));
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(index), samples.end());
  return samples[index];
}

struct InPlay {
  double keeperDiving = 0, wallsJumping = 0, bulletsOut = 0;
  void Add(const Cast& cast) {
    keeperDiving += cast.keeper && cast.keeper->anim && cast.keeper->anim->GetInteger("areaNo") > 0;
    bool jumping = false;
    for (const BarrageBehavior* defender : cast.defenders)
      jumping |= defender->anim && defender->anim->GetBool("IsJumping");
    wallsJumping += jumping;
    for (const GunBehavior* turret : cast.turrets) bulletsOut += turret->BulletsOut();
  }
};

// Times frames of flights; `around` wraps each timed frame (a window's pump and present).
template <class Around>
void RunFlights(benchmark::State& state, Around around) {
  ActorShot shot;
  std::string error;
  if (!shot.Start(error)) return bench::FailBenchmark(state, error);
  std::vector<double> seconds, cpuSeconds;
  seconds.reserve(static_cast<size_t>(state.max_iterations));
  cpuSeconds.reserve(static_cast<size_t>(state.max_iterations));
  InPlay inPlay;
  for (auto _ : state) {
    if (!shot.InFlight() && !shot.Shoot(error)) return bench::FailBenchmark(state, error);
    const double cpuBegin = ThreadCpuSeconds();
    const SteadyClock::time_point begin = SteadyClock::now();
    around([&] { shot.StepFrame(); });
    const double elapsed = std::chrono::duration<double>(SteadyClock::now() - begin).count();
    cpuSeconds.push_back(ThreadCpuSeconds() - cpuBegin);
    state.SetIterationTime(elapsed);
    seconds.push_back(elapsed);
    inPlay.Add(shot.cast);
  }
  if (seconds.empty()) return;
  const double frames = static_cast<double>(seconds.size());
  state.counters["median_us"] = Percentile(seconds, 0.5) * 1e6;
  state.counters["p90_us"] = Percentile(seconds, 0.9) * 1e6;
  state.counters["main_cpu_us"] = Percentile(cpuSeconds, 0.5) * 1e6;
  state.counters["max_us"] = *std::max_element(seconds.begin(), seconds.end()) * 1e6;
  state.counters["frames"] = frames;
  state.counters["shots"] = shot.shots;
  state.counters["keeper_diving"] = inPlay.keeperDiving / frames;
  state.counters["walls_jumping"] = inPlay.wallsJumping / frames;
  state.counters["bullets_out"] = inPlay.bulletsOut / frames;
  state.counters["objects"] = static_cast<double>(platform::detail::AllObjects().size());
}

void BM_ActorFrame(benchmark::State& state) {
  RunFlights(state, [](auto frame) { frame(); });
}
BENCHMARK(BM_ActorFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_RenderedActorFrame(benchmark::State& state) {
  platform::WindowOptions options;
  options.hidden = true;
  platform::WindowOpenError error;
  auto window = platform::Window::Open(options, error);
  if (!window) {
    state.SkipWithError(("no window: " + error.message).c_str());
    return;
  }
  window->PumpEvents();
  platform::FrameStats stats;
  std::vector<double> submitted, finished;
  RunFlights(state, [&](auto frame) {
    platform::Time::SetVSyncCount(0);  // each boot resets the time settings
    window->PumpEvents();
    const SteadyClock::time_point begin = SteadyClock::now();
    frame();
    const SteadyClock::time_point drawn = SteadyClock::now();
    window->Present();
    glFinish();
    submitted.push_back(std::chrono::duration<double>(drawn - begin).count());
    finished.push_back(std::chrono::duration<double>(SteadyClock::now() - drawn).count());
    stats = platform::RenderSystem::LastStats();
  });
  state.counters["submit_us"] = Percentile(submitted, 0.5) * 1e6;
  state.counters["finish_us"] = Percentile(finished, 0.5) * 1e6;
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["instances"] = static_cast<double>(stats.meshInstances);
  state.counters["triangles"] = static_cast<double>(stats.triangles);
}
BENCHMARK(BM_RenderedActorFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
