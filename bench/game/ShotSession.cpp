/*
 * Plays the game from outside, one frame at a time, until a ball is on its path, and can do so
 * again for the next shot. Start() chains Open(), Boot() and Shoot(); Rearm() waits for the
 * verdict and boots again only when the main level has completed. Every wait polls a condition
 * between frames, so its limit is counted in game time, not real time. Two event handlers set up
 * in the constructor keep the counters and the flag those steps read. A failed step returns false
 * and leaves its reason in _error.
 */
#include "bench/game/ShotSession.h"

#include <unistd.h>

#include <system_error>

#include "app/ComponentTypes.h"
#include "game/flow/GmClientBridge.h"
#include "game/flow/LevelController.h"
#include "game/flow/LevelManager.h"
#include "game/ui/CrossfadeBehaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Transform.h"
#include "platform/input/PointerInput.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene3d/Camera.h"
#include "platform/tween/Tweens.h"

namespace bench {
namespace {

// The player level whose template is "ThreeShots" in the scene's level list.
constexpr int kThreeShotsPlayerLevel = 2;
constexpr double kMaxSecondsToSettle = 10.0;
constexpr double kMaxSecondsToLaunch = 2.0;
constexpr int kDragMoves = 12;
// The drag starts a little in front of and below the ball, as a player's finger does.
const platform::Vec3 kDragStartOffset{0.0f, -0.4f, 1.5f};

// create_directory returns false without an error when the directory already exists, so a leftover
// ck-bench-4711-0 just leads to ck-bench-4711-1. A real error ends the loop with an empty path,
// which Open() reports.
std::filesystem::path MakeDataDirectory() {
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0;; ++attempt) {
    auto path = base / ("ck-bench-" + std::to_string(::getpid()) + "-" + std::to_string(attempt));
    std::error_code error;
    if (std::filesystem::create_directory(path, error)) return path;
    if (error) return {};
  }
}

// Alpha 0 alone is not enough, since a fade that has just begun can still read 0; the tween check
// covers that. Without a fader the screen counts as not clear.
bool ScreenIsClear() {
  CrossfadeBehaviour* fader = CrossfadeBehaviour::Instance();
  return fader && fader->CoverAlpha() <= 0.0f && !platform::Tweens::IsTweening(fader->Image());
}

}  // namespace

ShotSession::ShotSession()
    : _dataDir(MakeDataDirectory()), _clock(std::make_shared<platform::ManualClock>()) {
  curvekick::RegisterComponentTypes();
  platform::Engine::SetClock(_clock);
  // Each verdict raises exactly one of the two tallies, so _verdicts equals _goals plus _misses.
  _onVerdict = BallBehavior::ShootingFinished.SubscribeScoped([this](bool goal) {
    ++_verdicts;
    ++(goal ? _goals : _misses);
  });
  // The event's argument is ignored: completion sets the flag whether it carries true or false.
  _onMainLevelCompleted =
      LevelController::MainLevelCompleted.SubscribeScoped([this](bool) { _mainLevelCompleted = true; });
}

ShotSession::~ShotSession() {
  platform::Engine::Reset();
  GmClientBridge::Clear();
  // The store is detached before its directory is deleted below.
  platform::Preferences::SetStore(nullptr);
  std::error_code ignored;
  if (!_dataDir.empty()) std::filesystem::remove_all(_dataDir, ignored);
}

bool ShotSession::Open() {
  if (_dataDir.empty()) return Fail("cannot create a temporary data directory");
  // Repeated calls keep the store that is already open.
  if (!_storeOpened) {
    if (!platform::Preferences::OpenInDirectory(_dataDir)) return Fail("cannot open the preference store");
    _storeOpened = true;
  }
  return true;
}

bool ShotSession::Start() {
  return Open() && Boot() && Shoot();
}

void ShotSession::StepFrame() {
  platform::Engine::StepFrame(kFrameSeconds);
}

// Both bounds are strict: a ball still at the start of its path, or already at its end, is not in
// flight.
bool ShotSession::BallInFlight() const {
  const BallBehavior* ball = _ball.Get();
  return ball && ball->isPathReady && !ball->isHit && ball->NormalizedT() > 0.0f &&
         ball->NormalizedT() < 1.0f;
}

// Gives 0 when there is no controller, so Fail() can use it before any scene is loaded.
int ShotSession::CurrentSubLevel() const {
  LevelController* controller = LevelController::instance();
  return controller ? controller->CurrentSubLevel.subLevelNo : 0;
}

bool ShotSession::Rearm() {
  if (!StepUntil(&ShotSession::VerdictReceived, kMaxSecondsToSettle)) return Fail("no verdict on the shot");
  // Uses up the verdicts so far: with 3 received and 3 seen, the next Rearm() waits for a fourth.
  _verdictsSeen = _verdicts;
  if (_mainLevelCompleted && !Boot()) return false;
  return Shoot();
}

void ShotSession::ClearWorld() {
  // A fresh process on the same data directory: the win of the last sub-level raised the stored
  // level, so the level is stored again before the scene reads it.
  platform::Engine::Reset();
  // Writes through the store that Open() sets up, so Open() has to come first.
  platform::Preferences::SetInt("playerLevel", kThreeShotsPlayerLevel);
  platform::Preferences::SetInt("playerSubLevel", 1);
  _mainLevelCompleted = false;
  // A verdict from the old world must not end the next wait.
  _verdictsSeen = _verdicts;
  _ball.Reset();
}

bool ShotSession::LoadScene() {
  if (!platform::SceneManager::LoadScene(kSceneName)) return Fail("the scene does not load");
  return true;
}

platform::GameObject* ShotSession::InstantiateLevelTemplate() {
  return platform::Instantiate(std::string(LevelController::kLevelResourcePrefix) + kTemplateName);
}

bool ShotSession::Boot() {
  ClearWorld();
  // Counted before the load, so a failed boot counts too.
  ++_boots;
  if (!LoadScene()) return false;
  LevelController* controller = LevelController::instance();
  if (!controller) return Fail("the scene has no level controller");
  const std::string expected = std::string(LevelController::kLevelResourcePrefix) + kTemplateName;
  // Ties the level constant to the scene's data: if the level list changes, the boot fails here
  // instead of another template being measured.
  if (controller->GetLevelToLoad(kThreeShotsPlayerLevel) != expected) {
    return Fail("player level " + std::to_string(kThreeShotsPlayerLevel) + " does not load " + expected);
  }
  return true;
}

bool ShotSession::Shoot() {
  if (!StepUntil(&ShotSession::ReadyToShoot, kMaxSecondsToSettle))
    return Fail("the level never became playable");
  LevelController* controller = LevelController::instance();
  const std::string expected = std::string("Level_") + kTemplateName;
  if (!controller || !controller->CurrentLevel ||
      controller->CurrentLevel->GetGameObject().Name() != expected) {
    return Fail("the level on screen is not " + expected);
  }
  // ReadyToShoot() has just held and no frame has run since, so the ball is there to be
  // dereferenced below.
  _ball = ActiveBall();
  platform::GameObject* goalMouth = platform::FindWithTag("ScoreDeterminator");
  if (!goalMouth) return Fail("the sub-level has no goal mouth");
  const platform::Vec3 from = _ball->GetTransform().Position() + kDragStartOffset;
  Drag(ScreenOf(from), ScreenOf(goalMouth->GetTransform().Position()), kDragMoves);
  if (!StepUntil(&ShotSession::BallInFlight, kMaxSecondsToLaunch)) {
    // The ball looks its path up when it wakes: a sub-level whose path wakes after its ball leaves
    // the ball without one.
    if (_ball && !_ball->spline) return Fail("the drag did not launch the ball: the ball has no path");
    return Fail("the drag did not launch the ball");
  }
  // Only launched shots count, which is why Fail() names the shot as _shots + 1.
  ++_shots;
  return true;
}

// The condition is tested before each frame, so one that already holds costs no frame, and once
// more after the last. A limit of 2 s allows about 120 frames.
bool ShotSession::StepUntil(bool (ShotSession::*done)() const, double maxSeconds) {
  for (double t = 0; t < maxSeconds; t += kFrameSeconds) {
    if ((this->*done)()) return true;
    StepFrame();
  }
  return (this->*done)();
}

// An unready path and a position of exactly 0 rule out a ball that has already been shot.
bool ShotSession::ReadyToShoot() const {
  LevelManager* manager = LevelManager::instance();
  const BallBehavior* ball = ActiveBall();
  return ScreenIsClear() && manager && manager->canDraw && ball && !ball->isPathReady &&
         ball->NormalizedT() == 0.0f;
}

bool ShotSession::Fail(std::string message) {
  _error = std::move(message) + " (sub-level " + std::to_string(CurrentSubLevel()) + ", shot " +
           std::to_string(_shots + 1) + ")";
  return false;
}

BallBehavior* ShotSession::ActiveBall() const {
  platform::GameObject* ball = platform::FindWithTag("Ball");
  return ball ? ball->GetComponent<BallBehavior>() : nullptr;
}

platform::Vec2 ShotSession::ScreenOf(platform::Vec3 world) {
  platform::Camera* camera = platform::Camera::Main();
  if (!camera) return platform::Vec2(0.0f);
  const platform::Vec3 p = camera->WorldToScreenPoint(world);
  return {p.x, p.y};
}

// Takes moves + 2 frames, 14 for 12 moves, as each event gets its own. The first move covers 1/12
// of the way and the last lands on the target, where the pointer is released.
void ShotSession::Drag(platform::Vec2 from, platform::Vec2 to, int moves) {
  using platform::PointerAction;
  using platform::PointerInput;
  PointerInput::Inject(PointerAction::Down, 0, from);
  StepFrame();
  for (int i = 1; i <= moves; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(moves);
    PointerInput::Inject(PointerAction::Move, 0, from + (to - from) * t);
    StepFrame();
  }
  PointerInput::Inject(PointerAction::Up, 0, to);
  StepFrame();
}

}  // namespace bench
