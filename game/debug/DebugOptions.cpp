/*
 * Owns the single options object, publishes it through Current and gives the debug panel callbacks
 * bound to it. OnStartup creates the object and then registers it. From then on the panel reads
 * and writes the two numbers through the container's lambdas, and its actions forward to
 * LevelController, PlayerData or the preferences. A process-state hook destroys the object again,
 * after which OnStartup can build a new one.
 */
#include "game/debug/DebugOptions.h"

#include <memory>

#include "game/common/GameStateOrder.h"
#include "game/flow/LevelController.h"
#include "game/flow/PlayerData.h"
#include "platform/prefs/Preferences.h"
#include "platform/state/ProcessState.h"

namespace {

std::unique_ptr<DebugOptions>& Instance() {
  static std::unique_ptr<DebugOptions> instance;
  // Registers the hook once, on the first call. The hook calls Instance() itself, so it may run
  // only after this initializer has finished.
  static const bool registered = [] {
    // Gone on a reset (tests) and at shutdown, while the panel it is registered with still exists.
    auto drop = [] {
      Instance().reset();
      DebugOptions::Current = nullptr;
    };
    platform::ProcessState::Register({"game.debug-options", kDebugOptionsStateOrder, drop, drop});
    return true;
  }();
  (void)registered;
  return instance;
}

}  // namespace

void DebugOptions::OnStartup() {
  std::unique_ptr<DebugOptions>& instance = Instance();
  if (instance) return;
  instance = std::make_unique<DebugOptions>();
  Current = instance.get();
  // The container's lambdas hold a raw `this`, so the registration lives inside the object. Being
  // the last member it is destroyed first, while the events are still alive.
  instance->_registration = platform::DebugPanel::Register(instance->Container());
}

platform::DebugOptionsContainer DebugOptions::Container() {
  platform::DebugOptionsContainer container;
  container.name = kContainerName;
  container.properties = {
      {kPropertiesCategory, "TargetLevelNo", kTargetLevelNoStep, [this] { return TargetLevelNo(); },
       [this](int value) { TargetLevelNo(value); }},
      {kPropertiesCategory, "coinAmount", kCoinAmountStep, [this] { return coinAmount(); },
       [this](int value) { coinAmount(value); }},
  };
  container.actions = {
      {kUtilitiesCategory, "LoadLevel", [this] { LoadLevel(); }},
      {kUtilitiesCategory, "ScoreGoal", [this] { ScoreGoal(); }},
      {kUtilitiesCategory, "AddCoin", [this] { AddCoin(); }},
      {kUtilitiesCategory, "ResetPlayerPrefs", [this] { ResetPlayerPrefs(); }},
  };
  container.subscribeChanged = [this](std::function<void(std::string_view)> changed) {
    // The sender is dropped because the panel's callback takes only the property name.
    return PropertyChanged.SubscribeScoped(
        [changed = std::move(changed)](DebugOptions*, std::string_view name) { changed(name); });
  };
  return container;
}

void DebugOptions::OnPropertyChanged(std::string_view propertyName) {
  if (PropertyChanged.Count() > 0) PropertyChanged.Invoke(this, propertyName);
  if (NotifyPropertyChanged.Count() > 0)
    NotifyPropertyChanged.Invoke(PropertyChangedEventArgs{std::string(propertyName)});
}

void DebugOptions::LoadLevel() {
  // instance() is null once quitting has begun. ChangeLevelTo raises values below 1, so the
  // initial target of 0 loads level 1.
  if (LevelController* controller = LevelController::instance()) controller->ChangeLevelTo(TargetLevelNo());
}

void DebugOptions::ScoreGoal() {
  // Takes the same path as a successful ShootingFinished event, so it may advance a sub-level or
  // complete the main level.
  if (LevelController* controller = LevelController::instance()) controller->HandleNextLevel(true);
}

void DebugOptions::AddCoin() {
  PlayerData::Instance().ChangeCurrencyAmount(coinAmount());
}

void DebugOptions::ResetPlayerPrefs() {
  platform::Preferences::DeleteAll();
}
