// The game's page of the debug options panel: two number settings (a level to jump to, an amount of
// coins) and four actions (jump to that level, count the current shot as a goal, add those coins, wipe
// the stored player data).
//
// One instance, made once after the first scene has loaded (OnStartup) and reached through Current;
// it registers itself with the panel as an options container. The setters only store their value;
// OnPropertyChanged tells the class's own list, then the standard notification, each only when
// someone listens (the panel does, to show what changed).
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Event.h"
#include "platform/debugui/DebugPanel.h"

// The standard property-changed notification's argument.
struct PropertyChangedEventArgs {
  std::string PropertyName;
};

class DebugOptions {
 public:
  static constexpr const char* kContainerName = "DebugOptions";
  static constexpr const char* kPropertiesCategory = "Properties";
  static constexpr const char* kUtilitiesCategory = "Utilities";
  static constexpr int kTargetLevelNoStep = 1;
  static constexpr int kCoinAmountStep = 10;

  // The one instance; empty until OnStartup has run.
  static inline DebugOptions* Current = nullptr;

  // Runs once after the first scene has loaded: makes the instance, stores it in Current and puts it
  // on the panel. Later calls do nothing.
  static void OnStartup();

  int TargetLevelNo() const { return _targetLevelNo; }
  void TargetLevelNo(int value) { _targetLevelNo = value; }
  int coinAmount() const { return _coinAmount; }
  void coinAmount(int value) { _coinAmount = value; }

  // (sender, property name)
  platform::Event<DebugOptions*, std::string_view> PropertyChanged;
  // The standard notification.
  platform::Event<const PropertyChangedEventArgs&> NotifyPropertyChanged;
  void OnPropertyChanged(std::string_view propertyName);

  void LoadLevel();
  void ScoreGoal();
  void AddCoin();
  void ResetPlayerPrefs();

  int _targetLevelNo = 0;
  int _coinAmount = 0;

 private:
  platform::DebugOptionsContainer Container();

  platform::DebugPanelRegistration _registration;
};
