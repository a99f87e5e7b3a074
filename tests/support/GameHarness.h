// The real game scene, headless: SampleScene from content/, a manual clock, a preference store on a
// temporary file, and pointer input injected through the same path the window uses.
//
//   ck::test::GameHarness game;          // registers the component types, opens a fresh store
//   game.Boot();                         // loads SampleScene; the first frame starts level loading
//   game.RunSeconds(2.0);                // frames of 1/60 s
//   game.Drag(from, to);                 // down, moves over several frames, up
//   game.RaisePause(true);               // delivered at the next frame
//   game.Kill(); game.Boot();            // a process killed without quitting, and started again
//
// Header-only so that the support library stays free of the game.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ComponentTypes.h"
#include "game/flow/GmClientBridge.h"
#include "game/flow/LevelController.h"
#include "game/flow/LevelManager.h"
#include "game/flow/PlayerData.h"
#include "game/flow/PlayerStat.h"
#include "game/ui/CrossfadeBehaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/device/Device.h"
#include "platform/input/PointerInput.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene3d/Camera.h"
#include "platform/time/Clock.h"
#include "platform/tween/Tweens.h"
#include "tests/support/TempDir.h"

namespace ck::test {

class GameHarness {
 public:
  static constexpr double kFrameSeconds = 1.0 / 60;
  static constexpr const char* kSceneName = "SampleScene";

  GameHarness() : clock(std::make_shared<platform::ManualClock>()) {
    curvekick::RegisterComponentTypes();
    platform::Engine::SetClock(clock);
    platform::Engine::Reset();
    // The scene's GM host stays offline unless a test brings a tracker: no request leaves by chance.
    platform::Device::OverrideReachability(platform::Reachability::NotReachable);
    OpenStore();
  }
  ~GameHarness() {
    platform::Engine::Reset();
    platform::Device::ResetOverrides();
    GmClientBridge::Clear();
    platform::Preferences::SetStore(nullptr);
  }
  GameHarness(const GameHarness&) = delete;
  GameHarness& operator=(const GameHarness&) = delete;

  // Loads the game scene; false when it does not load.
  bool Boot() { return platform::SceneManager::LoadScene(kSceneName); }

  // Ends the process without any quit notification (nothing is saved), then closes the store file.
  // Boot() afterwards is a fresh start on the same store.
  void Kill() {
    platform::Engine::Reset();
    platform::Preferences::SetStore(nullptr);
    OpenStore();
  }

  void Step(int frames = 1, double seconds = kFrameSeconds) {
    for (int i = 0; i < frames; ++i) platform::Engine::StepFrame(seconds);
  }
  void RunSeconds(double seconds) { Step(static_cast<int>(seconds / kFrameSeconds + 0.5)); }
  // Steps frames until `done` holds; false when it did not within `maxSeconds`.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 10.0) {
    for (double t = 0; t < maxSeconds; t += kFrameSeconds) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  // A touch drag by screen positions (pixels, bottom-left origin): down, `moves` moves one frame
  // apart along the straight line, up. Everything goes through the real pointer routing.
  void Drag(platform::Vec2 from, platform::Vec2 to, int moves = 12, int pointerId = 0) {
    platform::PointerInput::Inject(platform::PointerAction::Down, pointerId, from);
    Step();
    for (int i = 1; i <= moves; ++i) {
      float t = static_cast<float>(i) / static_cast<float>(moves);
      platform::PointerInput::Inject(platform::PointerAction::Move, pointerId, from + (to - from) * t);
      Step();
    }
    platform::PointerInput::Inject(platform::PointerAction::Up, pointerId, to);
    Step();
  }
  // A drag along a polyline of screen positions, `movesPerSegment` moves per segment.
  void DragThrough(const std::vector<platform::Vec2>& points, int movesPerSegment = 6, int pointerId = 0) {
    if (points.empty()) return;
    platform::PointerInput::Inject(platform::PointerAction::Down, pointerId, points.front());
    Step();
    for (size_t p = 1; p < points.size(); ++p) {
      for (int i = 1; i <= movesPerSegment; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(movesPerSegment);
        platform::PointerInput::Inject(platform::PointerAction::Move, pointerId,
                                       points[p - 1] + (points[p] - points[p - 1]) * t);
        Step();
      }
    }
    platform::PointerInput::Inject(platform::PointerAction::Up, pointerId, points.back());
    Step();
  }
  void Tap(platform::Vec2 at, int pointerId = 0) {
    platform::PointerInput::Inject(platform::PointerAction::Down, pointerId, at);
    platform::PointerInput::Inject(platform::PointerAction::Up, pointerId, at);
    Step();
  }
  // The screen position of a world point through the main camera.
  static platform::Vec2 ScreenOf(platform::Vec3 world) {
    platform::Camera* camera = platform::Camera::Main();
    if (!camera) {
      ADD_FAILURE() << "no main camera";
      return platform::Vec2(0.0f);
    }
    platform::Vec3 p = camera->WorldToScreenPoint(world);
    return {p.x, p.y};
  }

  // Application events, delivered at the next frame (these step it).
  void RaisePause(bool paused) {
    platform::Engine::RaisePause(paused);
    Step();
  }
  void RaiseFocus(bool focused) {
    platform::Engine::RaiseFocus(focused);
    Step();
  }
  void RaiseQuit() {
    platform::Engine::RaiseQuit();
    Step();
  }

  // True once the fader's cover is fully transparent and no fade runs.
  static bool ScreenIsClear() {
    CrossfadeBehaviour* fader = CrossfadeBehaviour::Instance();
    return fader && fader->CoverAlpha() <= 0.0f && !platform::Tweens::IsTweening(fader->Image());
  }
  bool WaitForClearScreen(double maxSeconds = 5.0) { return RunUntil(ScreenIsClear, maxSeconds); }

  const std::filesystem::path& StoreDirectory() const { return _dir.Path(); }

  std::shared_ptr<platform::ManualClock> clock;

 private:
  void OpenStore() { platform::Preferences::OpenInDirectory(_dir.Path()); }

  TempDir _dir;
};

}  // namespace ck::test
