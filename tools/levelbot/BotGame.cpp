/*
 * Boots the game scene in this process, steps it frame by frame and reports how each shot was
 * judged. Boot must succeed before anything is played; after that Play queues pointer actions,
 * Step feeds those that are due and runs the engine, and the wait functions step until a condition
 * holds or the time is up. Verdicts and the level's end arrive through event handlers that run
 * inside those steps. The engine, preferences and random seeds are set through static calls, so
 * two BotGames alive at once would disturb each other.
 */
#include "tools/levelbot/BotGame.h"

#include <algorithm>
#include <sstream>
#include <system_error>

#include "app/Application.h"
#include "app/ComponentTypes.h"
#include "app/RunSession.h"
#include "game/flow/GmClientBridge.h"
#include "game/flow/LevelController.h"
#include "game/flow/LevelManager.h"
#include "game/flow/PlayerStat.h"
#include "game/play/BallBehavior.h"
#include "game/play/ShootingController.h"
#include "game/ui/CrossfadeBehaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/device/Device.h"
#include "platform/input/PointerInput.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene3d/Camera.h"
#include "platform/tween/Tweens.h"

namespace levelbot {

namespace {

bool ScreenIsClear() {
  CrossfadeBehaviour* fader = CrossfadeBehaviour::Instance();
  // The tween check matters at the start of a fade, when the cover is still at alpha 0 but about
  // to darken. Without a fader the screen counts as not clear.
  return fader && fader->CoverAlpha() <= 0.0f && !platform::Tweens::IsTweening(fader->Image());
}

}  // namespace

bool BotGame::UseGameContent(const std::filesystem::path& fromCommandLine, std::string& error) {
  std::ostringstream reason;
  if (curvekick::Application::HandInIdentity(fromCommandLine, reason)) return true;
  error = reason.str();
  while (!error.empty() && error.back() == '\n') error.pop_back();
  // Drops the 11 characters of the program prefix, so that the caller can put the message into its
  // own text.
  if (error.rfind("curvekick: ", 0) == 0) error = error.substr(11);
  return false;
}

BotGame::BotGame(std::filesystem::path workDirectory)
    : _work(std::move(workDirectory)), _clock(std::make_shared<platform::ManualClock>()) {
  curvekick::RegisterComponentTypes();
  // The scene's game-management host stays offline: the bot's thousands of boots send nothing.
  platform::Device::OverrideReachability(platform::Reachability::NotReachable);
  platform::Engine::SetClock(_clock);
  // Subscribed once for the object's life, not per boot; Boot only empties what the handlers have
  // gathered. Both capture `this`, which is one reason the class cannot be copied.
  _onVerdict =
      BallBehavior::ShootingFinished.SubscribeScoped([this](bool goal) { _verdicts.push_back(goal); });
  _onLevelCompleted = LevelController::MainLevelCompleted.SubscribeScoped([this](bool won) {
    _levelCompleted = true;
    _levelWon = won;
  });
}

BotGame::~BotGame() {
  Clear();
}

void BotGame::Clear() {
  platform::Engine::Reset();
  GmClientBridge::Clear();
  platform::Preferences::SetStore(nullptr);
}

bool BotGame::Fail(std::string message) {
  _error = std::move(message);
  return false;
}

// Order matters here: the old engine state goes first, then the store and seeds are set up, and
// only then is the scene loaded, so that its start-up already sees the wanted level and draws from
// the replay's random sequence.
bool BotGame::Boot(int level) {
  Clear();
  // A data directory of its own for every boot, as a replay is played on a fresh one.
  const std::filesystem::path data = _work / ("data-" + std::to_string(_boots++));
  std::error_code error;
  // The count starts at 0 in every process, so data-0 may still be there from an earlier run of
  // the bot.
  std::filesystem::remove_all(data, error);
  std::filesystem::create_directories(data, error);
  if (error) return Fail("cannot create " + data.string() + ": " + error.message());
  if (!platform::Preferences::OpenInDirectory(data))
    return Fail("cannot open a preference store in " + data.string());
  // The level number reaches the scene through the preference store, not as an argument to the
  // load.
  platform::Preferences::SetInt(PlayerStat::kPlayerLevelKey, level);
  platform::Random::SetSeed(curvekick::RunSession::kReplayRandomSeed);
  platform::Tweens::SetRandomSeed(curvekick::RunSession::kReplayRandomSeed);
  _frame = 0;
  _scheduled.clear();
  _recorded.clear();
  _verdicts.clear();
  _levelCompleted = false;
  _levelWon = false;
  if (!platform::SceneManager::LoadScene(kSceneName))
    return Fail(std::string("the scene ") + kSceneName + " does not load");
  if (!LevelController::instance()) return Fail("the scene has no level controller");
  return true;
}

void BotGame::Step() {
  // Counted before the frame runs, so the first frame after a boot is number 1.
  ++_frame;
  _clock->Advance(kFrameSeconds);
  size_t due = 0;
  // _scheduled is in frame order, so the due actions form a prefix that can be erased in one go
  // below.
  while (due < _scheduled.size() && _scheduled[due].frame <= _frame) {
    const curvekick::ReplayEvent& event = _scheduled[due++];
    // One pointer, touch 0: what a window's single touch or mouse is.
    platform::PointerInput::Inject(event.action, 0, event.position);
    // Recorded under the frame it was really fed in, which is what a replay has to repeat.
    _recorded.push_back({_frame, event.action, event.position});
  }
  _scheduled.erase(_scheduled.begin(), _scheduled.begin() + static_cast<std::ptrdiff_t>(due));
  platform::Engine::RunFrame();
}

void BotGame::StepFor(double seconds) {
  // The small tolerance keeps rounding in the summed t from adding a frame: 1.5 s gives 90 steps,
  // not 91.
  for (double t = 0; t < seconds - 1e-9; t += kFrameSeconds) Step();
}

void BotGame::Play(const Drag& drag) {
  // Frame 0 of the drag falls on the next frame to run. With _frame at 100, a drag of frames 0 to
  // 13 is fed in frames 101 to 114, and the loop below ends at 114. An empty drag steps nothing.
  const long base = _frame + 1;
  long last = _frame;
  for (const curvekick::ReplayEvent& event : drag.events) {
    _scheduled.push_back({base + event.frame, event.action, event.position});
    last = std::max(last, base + event.frame);
  }
  // Stable, so actions that share a frame keep the order in which they were queued.
  std::stable_sort(_scheduled.begin(), _scheduled.end(),
                   [](const auto& a, const auto& b) { return a.frame < b.frame; });
  while (_frame < last) Step();
}

bool BotGame::WaitUntilPlayable(int subLevel, double maxSeconds) {
  auto playable = [&] {
    const LevelManager* manager = LevelManager::instance();
    const BallBehavior* ball = Ball();
    // The manager and ball are looked up anew at each check, so no pointer is kept across a Step.
    // A ball with a path ready, or already moved along one, belongs to a shot under way.
    return SubLevel() == subLevel && ScreenIsClear() && manager && manager->canDraw && ball &&
           !ball->isPathReady && ball->NormalizedT() == 0.0f;
  };
  for (double t = 0; t < maxSeconds; t += kFrameSeconds) {
    if (playable()) return true;
    Step();
  }
  // One more look, for the frame stepped last.
  return playable();
}

std::optional<bool> BotGame::WaitForVerdict(double maxSeconds) {
  // Only verdicts that arrive after this call count; those of earlier shots and of SkipSubLevel
  // are already in the list. If several arrive in one frame, the first is returned.
  const size_t before = _verdicts.size();
  for (double t = 0; t < maxSeconds && _verdicts.size() == before; t += kFrameSeconds) Step();
  if (_verdicts.size() == before) return std::nullopt;
  return _verdicts[before];
}

void BotGame::SkipSubLevel() {
  // This object's own handler hears the event too and stores a goal. No pointer action is
  // recorded, so a run with skips cannot be repeated from Recorded().
  BallBehavior::ShootingFinished.Invoke(true);
}

int BotGame::SubLevel() const {
  const LevelController* controller = LevelController::instance();
  // Sub-levels count from 1, so the 0 given when no level is loaded matches none that a caller
  // waits for.
  return controller && controller->CurrentLevel ? controller->CurrentSubLevel.subLevelNo : 0;
}

int BotGame::SubLevelCount() const {
  const LevelController* controller = LevelController::instance();
  return controller && controller->CurrentLevel ? static_cast<int>(controller->CurrentLevel->subLevels.size())
                                                : 0;
}

std::string BotGame::TemplateName() const {
  const LevelController* controller = LevelController::instance();
  if (!controller || !controller->CurrentLevel) return {};
  std::string name = controller->CurrentLevel->GetGameObject().Name();
  const std::string prefix = "Level_";
  // "Level_Corner" gives "Corner"; a name without the prefix is returned whole.
  return name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name;
}

std::vector<std::string> BotGame::Levels() const {
  const LevelController* controller = LevelController::instance();
  return controller ? controller->Levels() : std::vector<std::string>{};
}

BallBehavior* BotGame::Ball() const {
  platform::GameObject* ball = platform::FindWithTag("Ball");
  return ball ? ball->GetComponent<BallBehavior>() : nullptr;
}

ShootingController* BotGame::Shooter() const {
  return platform::FindFirst<ShootingController>();
}

platform::Vec2 BotGame::ScreenOf(platform::Vec3 world) {
  platform::Camera* camera = platform::Camera::Main();
  if (!camera) return platform::Vec2(0.0f);
  const platform::Vec3 p = camera->WorldToScreenPoint(world);
  // The depth is dropped, as pointer positions are flat.
  return {p.x, p.y};
}

}  // namespace levelbot
