// The host component that starts the client: one per process, placed in the first scene and kept
// across scene loads (a second one destroys its own object when it is created).
//
// Created: it builds the facade with the local game settings and starts the connectivity watcher.
// Before its first frame: it makes the configuration from its settings and starts initialization.
// Once the remote settings are initialized (with the server's settings, or offline with the stored
// ones) the host is initialized: the tracking-authorization flow starts and the minimum client
// version is checked. It turns the application's pause, focus and quit into class-wide callback
// lists for the reporting services, and a quality level chosen by live tuning into a resolution.
//
// For exactly the first physics step after creation, pause and focus changes are logged, not passed
// on: the platform reports several while a game starts.
//
// The settings (_gameId, _secretKey, _gameSettings, _trackerUrl) come from the scene; the host
// application may replace them through Overrides without editing content.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gm/core/GameSettings.h"
#include "gm/core/RemoteBool.h"
#include "gm/core/VelGmHostOverrides.h"
#include "gm/log/VelLog.h"
#include "gm/utils/SingletonBehaviour.h"
#include "platform/core/Event.h"

namespace ZintarGM {

class VelGmControllerBase : public ZintarUtils::SingletonBehaviour<VelGmControllerBase> {
 public:
  VelGmControllerBase();

  static inline platform::Event<> Initialized;
  static inline platform::Event<bool> PauseStateChanged;  // paused
  static inline platform::Event<bool> FocusStateChanged;  // has focus
  static inline platform::Event<> ApplicationQuit;
  static inline platform::Event<> UpdateRequired;
  static inline platform::Event<int, int> ResolutionChanged;  // width, height
  static inline VelGmHostOverrides Overrides;

  static constexpr const char* kCustomBuildNumberUsageForcedKey = "IsCustomBuildNumberUsageForced";
  static constexpr const char* kCustomBuildNumberKey = "CustomBuildNumber";

  // True once the remote settings are initialized, whether or not the server was reached.
  static bool IsInitialized();
  // Runs `action` now when initialized, else once when the host becomes initialized.
  static void DoAfterInitialized(std::function<void()> action);

  // Whether the client version is below the server's minimum; unknown (with an Error line) until
  // the client is initialized.
  std::optional<bool> IsUpdateRequired() const;

  static bool IsCustomBuildNumberUsageForced();
  static void SetIsCustomBuildNumberUsageForced(bool forced);
  static float CustomBuildNumber();
  static void SetCustomBuildNumber(float number);

  // Applies a quality level (1 to 10) as the resolution (level + 8) / 18 of the initial one.
  virtual void OnQualitySettingsApplied(int qualityLevel);

  // The settings in effect: the override when there is one, else the scene's value.
  std::int32_t GameId() const;
  std::string SecretKey() const;
  std::string TrackerUrl() const;

  ZintarLog::VelLog Log{"VelGmControllerBase", ZintarLog::DebugLevels::Debug};
  RemoteSettings::RemoteBool IdfaAuthenticationOnInitialize{"idfaAuthenticationOnInitialize", true};

 protected:
  void OnAwake() override;
  void OnDestroy() override;
  void Start() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool hasFocus) override;
  void OnApplicationQuit() override;

  // Scene settings: the game's id and secret key at the tracker, the local game settings, and the
  // tracker's base URL.
  std::int32_t _gameId = 0;
  std::string _secretKey;
  GameSettings _gameSettings;
  std::string _trackerUrl;

  bool _firstFrame = false;

 private:
  static void SetIsInitialized();
  static void EnsureResetHook();
  void OnReady();
  std::string StoreIdentifier() const;
  // The resolution the quality levels scale: the screen's when the host was created.
  int _initialWidth = 0;
  int _initialHeight = 0;
};

}  // namespace ZintarGM
