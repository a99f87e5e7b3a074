/*
 * Binds the names used in scene files to the members of the level flow's records and components.
 * Records describe plain structs that sit inside component fields, such as the SubLevel list of
 * LevelBehaviour, and they are registered ahead of the components. Only authored settings are
 * bound; state that the components build while running is left out.
 */
#include "game/flow/FlowRegistration.h"

#include "game/flow/EnvironmentController.h"
#include "game/flow/LevelBehaviour.h"
#include "game/flow/LevelController.h"
#include "game/flow/LevelManager.h"
#include "game/flow/SubLevel.h"
#include "game/flow/UpgradableSkill.h"
#include "game/flow/UpgradeController.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/RecordRegistry.h"

using platform::ComponentRegistry;
using platform::FieldBinder;
using platform::RecordRegistry;

namespace {

void RegisterRecords() {
  RecordRegistry::Register<UpgradableSkill>("UpgradableSkill", [](FieldBinder<UpgradableSkill>& f) {
    f.Field("price", &UpgradableSkill::price);
    f.Field("coef", &UpgradableSkill::coef);
  });
  RecordRegistry::Register<SubLevel>("SubLevel", [](FieldBinder<SubLevel>& f) {
    // LevelController picks a sub-level by its position but compares this number with the list
    // size to find out whether another follows. The numbers therefore have to run 1, 2, 3 in list
    // order.
    f.Field("subLevelNo", &SubLevel::subLevelNo);
    f.Field("subLevelObjects", &SubLevel::subLevelObjects);
  });
  RecordRegistry::Register<Environment>("Environment", [](FieldBinder<Environment>& f) {
    // An entry numbered -1 would be skipped at start, because it equals the marker that
    // EnvironmentController::Awake sets.
    f.Field("environmentNo", &Environment::environmentNo);
    f.Field("isLoaded", &Environment::isLoaded);
    f.Field("environmentObject", &Environment::environmentObject);
  });
}

}  // namespace

void RegisterFlowComponents() {
  RegisterRecords();
  ComponentRegistry::Register<LevelController>("LevelController", [](FieldBinder<LevelController>& f) {
    f.Field("_levelList", &LevelController::_levelList);
    f.Field("isTesting", &LevelController::isTesting);
    // Read only when isTesting is true; otherwise LevelController::Start uses the stored player
    // level.
    f.Field("firstLevelNo", &LevelController::firstLevelNo);
  });
  ComponentRegistry::Register<LevelManager>("LevelManager", [](FieldBinder<LevelManager>& f) {
    f.Field("canDraw", &LevelManager::canDraw);
    f.Field("collectableCoef", &LevelManager::collectableCoef);
    f.Field("earnedCoin", &LevelManager::earnedCoin);
    f.Field("winningLevelReward", &LevelManager::winningLevelReward);
  });
  ComponentRegistry::Register<LevelBehaviour>("LevelBehaviour", [](FieldBinder<LevelBehaviour>& f) {
    f.Field("subLevels", &LevelBehaviour::subLevels);
  });
  ComponentRegistry::Register<EnvironmentController>(
      "EnvironmentController", [](FieldBinder<EnvironmentController>& f) {
        // The current environment and its object are not bound, since Awake and LoadEnvironment
        // set them.
        f.Field("environments", &EnvironmentController::environments);
      });
  ComponentRegistry::Register<UpgradeController>("UpgradeController", [](FieldBinder<UpgradeController>& f) {
    f.Field("income", &UpgradeController::income);
    f.Field("ballSpeed", &UpgradeController::ballSpeed);
  });
}
