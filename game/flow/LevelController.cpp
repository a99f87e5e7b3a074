/*
 * Drives the level flow from the stored player level to a running sub-level. LoadMainLevel stores
 * the level and starts the fade; Initialize then builds the template, and OnMainLevelInitialized
 * announces it and shows sub-level 1. Shots come back through HandleNextLevel, which moves to the
 * next sub-level or reports the main level as completed. Deferred steps hold a weak reference to
 * the controller, because it may be destroyed before the fade calls them.
 */
#include "game/flow/LevelController.h"

#include <algorithm>
#include <string>
#include <utility>

#include "game/flow/LevelManager.h"
#include "game/flow/LoadingScreen.h"
#include "game/flow/PlayerData.h"
#include "game/flow/PlayerStat.h"
#include "game/flow/SaturatingInt.h"
#include "game/flow/ScreenFader.h"
#include "game/flow/ShotEvents.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/log/Log.h"

namespace {

// Runs `then` behind the fader's cover; without a fader in the scene it runs at once.
void WithFader(void (ScreenFader::*transition)(ScreenFader::Callback), ScreenFader::Callback then) {
  if (ScreenFader* fader = ScreenFader::Current()) {
    (fader->*transition)(std::move(then));
    return;
  }
  platform::Log::Warning("No screen fader in the scene; the level changes without a fade");
  if (then) then();
}

}  // namespace

void LevelController::Awake() {
  Singleton<LevelController>::Awake();
  // The base Awake destroys the object of a duplicate controller. Returning here keeps the
  // duplicate from subscribing and handling each shot a second time.
  if (!IsAlive() || DestroyBegun() || GetGameObject().DestroyBegun()) return;
  platform::Ref<LevelController> self(this);
  _shootingFinished = ShotEvents::ShootingFinished.SubscribeScoped([self](bool isSuccess) {
    if (self) self->HandleNextLevel(isSuccess);
  });
}

void LevelController::Start() {
  LoadMainLevel(isTesting ? firstLevelNo : PlayerData::Instance().PlayerLevel);
}

void LevelController::OnDestroy() {
  _shootingFinished.Release();
}

std::function<void()> LevelController::WhileAlive(void (LevelController::*action)()) {
  platform::Ref<LevelController> self(this);
  return [self, action] {
    if (self) (self.Get()->*action)();
  };
}

void LevelController::LoadMainLevel(int levelNo) {
  // Stored before the fade starts, because Initialize reads the level from PlayerData, as does the
  // environment choice later on.
  PlayerData::Instance().PlayerLevel = levelNo;
  // Keeps LoadSubLevel from switching off a sub-level that belongs to the previous main level.
  isFirst = true;
  platform::Ref<LevelController> self(this);
  WithFader(&ScreenFader::BeginTransition, [self] {
    if (self) self->Initialize(self.Get()->WhileAlive(&LevelController::OnMainLevelInitialized));
  });
}

void LevelController::Initialize(std::function<void()> callback) {
  std::string path = GetLevelToLoad(PlayerData::Instance().PlayerLevel);
  if (path.empty()) {
    platform::SceneManager::ReportContentError("The level list of " + GetGameObject().Name() +
                                               " is empty: no level to load");
    return;
  }
  if (LevelBehaviour* previous = CurrentLevel.Get()) {
    // Two loads in quick succession (the first one's fade completed by the second): one level at a time.
    platform::Log::Warning("A level was still loaded when the next one was built; it is removed");
    platform::Destroy(previous->GetGameObject());
  }
  platform::GameObject* level = platform::Instantiate(path);
  if (!level) {
    platform::Log::Error("The level template " + path + " could not be loaded (" +
                         (platform::SceneManager::ContentRoot() / (path + ".json")).string() + ")");
    return;
  }
  auto* behaviour = level->GetComponent<LevelBehaviour>();
  if (!behaviour) {
    platform::SceneManager::ReportContentError("The level template " + path +
                                               " has no LevelBehaviour at its root");
    platform::Destroy(*level);
    return;
  }
  if (behaviour->subLevels.empty()) {
    platform::SceneManager::ReportContentError("The level template " + path + " has no sub-levels");
    platform::Destroy(*level);
    return;
  }
  // Set only after the template has passed every check, and before Initialize, whose callback
  // reaches LoadSubLevel and reads CurrentLevel.
  CurrentLevel = behaviour;
  behaviour->Initialize([callback = std::move(callback)] {
    if (callback) callback();
  });
}

// MainLevelLoaded comes first, so its listeners, such as the environment swap, run before the
// sub-level is shown and before the transition ends.
void LevelController::OnMainLevelInitialized() {
  MainLevelLoaded.Invoke();
  LoadSubLevel(1);
  WithFader(&ScreenFader::EndTransition, {});
  LoadingScreen::CloseCurrent();
}

// Takes a number counted from 1. The previous sub-level is switched off before the range check, so
// a number out of range leaves no new one active and raises no event.
void LevelController::LoadSubLevel(int subLevelNo) {
  if (!isFirst && CurrentSubLevel.subLevelObjects) CurrentSubLevel.subLevelObjects->SetActive(false);
  isFirst = false;
  platform::Log::Info(std::to_string(CurrentSubLevel.subLevelNo) + " sublevel deactive");
  LevelBehaviour* level = CurrentLevel.Get();
  if (!level || subLevelNo < 1 || subLevelNo > static_cast<int>(level->subLevels.size())) {
    platform::Log::Error("Sub-level " + std::to_string(subLevelNo) + " does not exist in the current level");
    return;
  }
  const SubLevel& entry = level->subLevels[static_cast<size_t>(subLevelNo - 1)];
  if (entry.subLevelObjects) entry.subLevelObjects->SetActive(true);
  CurrentSubLevel = entry;
  // HandleNextLevel later reads this stored number to work out which sub-level comes next.
  PlayerData::Instance().ChangeSubLevelTo(subLevelNo);
  SubLevelLoaded.Invoke();
}

// A failed shot only raises MainLevelCompleted(false); the sub-level and the stored progress stay
// as they are.
void LevelController::HandleNextLevel(bool isSuccess) {
  if (!isSuccess) {
    platform::Log::Info("level fail");
    MainLevelCompleted.Invoke(false);
    return;
  }
  LevelBehaviour* level = CurrentLevel.Get();
  if (!level) {
    platform::Log::Warning("A shot ended while no level is loaded");
    return;
  }
  // With three sub-levels, finishing number 2 loads number 3, while finishing number 3 falls
  // through to the completion below.
  if (IsNextSubLevelExistsOnMainLevel(*level, CurrentSubLevel)) {
    platform::Log::Info("increase sublevel");
    platform::Ref<LevelController> self(this);
    WithFader(&ScreenFader::FullTransition, [self] {
      if (self) self->LoadSubLevel(PlayerData::Instance().PlayerSubLevel + 1);
    });
    return;
  }
  platform::Log::Info("call panel to incrase mainlevel");
  // Completion advances the level in PlayerStat and raises the event; this method does not load
  // the next main level itself.
  PlayerStat& stat = PlayerStat::Instance();
  stat.playerLevel = saturating::Add(stat.playerLevel, 1);
  stat.SavePlayerLevel(stat.playerLevel);
  MainLevelCompleted.Invoke(true);
}

void LevelController::RestartMainLevel() {
  if (LevelManager* manager = Singleton<LevelManager>::instance()) manager->earnedCoin = 0;
  PlayerData::Instance().ChangeSubLevelTo(1);
  // The old level is not disposed here. If it is still loaded, Initialize removes it just before
  // building the new one.
  LoadMainLevel(PlayerData::Instance().PlayerLevel);
}

void LevelController::ChangeLevelTo(int levelNo) {
  // Removes the level at once, before the fade begins, unlike a restart.
  Dispose();
  LoadMainLevel(std::max(levelNo, 1));
}

void LevelController::Dispose() {
  if (LevelBehaviour* level = CurrentLevel.Get()) platform::Destroy(level->GetGameObject());
}

bool LevelController::IsLevelContentLooping(int playerLevel) const {
  // With 10 names, level 10 is still in the first pass (9 >= 10 is false) and level 11 is the
  // first to loop.
  return playerLevel - 1 >= static_cast<int>(_levelList.size());
}

int LevelController::LevelIndexFor(int playerLevel) const {
  int count = static_cast<int>(_levelList.size());
  if (count == 0) return -1;
  // Stored levels start at 1; a lower value (a damaged store) plays the first name.
  int level = std::max(playerLevel, 1);
  // With 10 names, level 10 gives index 9, level 11 gives (10 + 4) % 10 = 4, level 16 gives 9 and
  // level 17 gives 0. Only the first repeat starts late; after that the whole list cycles.
  int skip = IsLevelContentLooping(level) ? kLoopSkip : 0;
  // The sum is done in long long because adding the skip to a level near the int maximum would
  // overflow.
  return static_cast<int>((static_cast<long long>(level) - 1 + skip) % count);
}

std::string LevelController::GetLevelToLoad(int playerLevel) const {
  int index = LevelIndexFor(playerLevel);
  // An empty path tells Initialize that the list has no names.
  if (index < 0) return {};
  return kLevelResourcePrefix + _levelList[static_cast<size_t>(index)];
}

bool LevelController::IsNextSubLevelExistsOnMainLevel(const LevelBehaviour& mainLevel,
                                                      const SubLevel& subLevel) {
  return subLevel.subLevelNo < static_cast<int>(mainLevel.subLevels.size());
}
