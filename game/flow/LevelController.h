// Loads main levels (a level template per level number, behind the screen fade) and shows their
// sub-levels one after another; decides what a finished shot leads to.
//
// A main-level load: BeginTransition -> (covered) instantiate the template, LevelBehaviour.Started,
// MainLevelLoaded, sub-level 1 and SubLevelLoaded -> EndTransition, the loading panel closes, and
// touch input is switched on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/common/Singleton.h"
#include "game/flow/LevelBehaviour.h"
#include "game/flow/SubLevel.h"
#include "platform/core/Event.h"
#include "platform/core/Object.h"

class LevelController : public Singleton<LevelController> {
 public:
  static constexpr const char* kLevelResourcePrefix = "Levels/Level_";
  // Levels after the first pass through the list skip this many names once.
  static constexpr int kLoopSkip = 4;

  platform::Ref<LevelBehaviour> CurrentLevel;
  SubLevel CurrentSubLevel;
  std::vector<std::string> _levelList;
  bool isTesting = false;
  int firstLevelNo = 1;
  bool isFirst = true;

  static inline platform::Event<> MainLevelLoaded;
  static inline platform::Event<> SubLevelLoaded;
  static inline platform::Event<bool> MainLevelCompleted;

  const std::vector<std::string>& Levels() const { return _levelList; }

  void LoadMainLevel(int levelNo);
  void HandleNextLevel(bool isSuccess);
  void RestartMainLevel();
  void ChangeLevelTo(int levelNo);
  void Dispose();

  // The resource path of the template for a player level ("" when the list is empty).
  std::string GetLevelToLoad(int playerLevel) const;
  bool IsLevelContentLooping(int playerLevel) const;
  // The index into Levels() for a player level (-1 when the list is empty).
  int LevelIndexFor(int playerLevel) const;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void Initialize(std::function<void()> callback);
  void OnMainLevelInitialized();
  void LoadSubLevel(int subLevelNo);
  static bool IsNextSubLevelExistsOnMainLevel(const LevelBehaviour& mainLevel, const SubLevel& subLevel);
  // Runs `action` on this controller later, only while it is still alive.
  std::function<void()> WhileAlive(void (LevelController::*action)());

  platform::Subscription _shootingFinished;
};
