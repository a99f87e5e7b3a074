/*
 * Picks an environment from the player level and replaces the scenery object when the pick differs
 * from the current one. The check runs at Awake and again on each MainLevelLoaded, which
 * LevelController raises after it has stored the new PlayerLevel.
 */
#include "game/flow/EnvironmentController.h"

#include "game/flow/LevelController.h"
#include "game/flow/PlayerData.h"
#include "platform/core/SceneManager.h"
#include "platform/log/Log.h"

void EnvironmentController::Awake() {
  platform::Ref<EnvironmentController> self(this);
  _mainLevelLoaded = LevelController::MainLevelLoaded.SubscribeScoped([self] {
    if (self) self->LoadEnvironment();
  });
  // The number -1 marks that nothing is loaded, so the call below loads any entry numbered
  // otherwise.
  currentEnvironment = Environment{-1, false, {}};
  LoadEnvironment();
}

void EnvironmentController::OnDisable() {
  _mainLevelLoaded.Release();
}

const Environment* EnvironmentController::WantedEnvironment() const {
  if (environments.empty()) {
    platform::Log::Error("The environment list of " + GetGameObject().Name() + " is empty");
    return nullptr;
  }
  // Level 11 gives index 0 and level 12 gives index 1.
  bool second = PlayerData::Instance().PlayerLevel >= kSecondEnvironmentFromLevel;
  if (second && environments.size() < 2) {
    platform::Log::Error("The environment list of " + GetGameObject().Name() + " has no second environment");
    // With a single entry the first environment stays in use at higher levels too.
    return &environments.front();
  }
  return &environments[second ? 1 : 0];
}

void EnvironmentController::LoadEnvironment() {
  platform::Log::Info("load env");
  const Environment* wanted = WantedEnvironment();
  // Entries are compared by number only, so two environments sharing a number would never be
  // swapped.
  if (!wanted || wanted->environmentNo == currentEnvironment.environmentNo) return;
  currentEnvironment = *wanted;
  if (platform::GameObject* old = currentEnvironmentObject.Get()) platform::Destroy(*old);
  currentEnvironmentObject = platform::Instantiate(wanted->environmentObject);
  if (!currentEnvironmentObject) {
    platform::Log::Error("The environment template " + wanted->environmentObject + " could not be loaded");
  }
}
