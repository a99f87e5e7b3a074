// The remote settings the client receives: the "settings" member of the initialize answer, a JSON
// text of named values. The last text received is kept in the preference store under "settings",
// so that a start that cannot reach the tracker (waiting for a connection, or failed) uses it.
//
// Reached as VelGm::RemoteSettings(). Creating it subscribes its two handlers; the status handler
// leaves after the first offline fallback, the initialize handler after the first success.
#pragma once

#include "gm/core/InitializationStatus.h"
#include "gm/core/VelGmGameSettings.h"
#include "gm/core/VelRemoteSettingsProvider.h"
#include "gm/utils/JsonValue.h"

namespace ZintarGM::RemoteSettings {

class VelGmRemoteSettings final : public VelRemoteSettingsProvider {
 public:
  // The answer's member and the preference key.
  static constexpr const char* _remoteSettingsKey = "settings";

  VelGmRemoteSettings();
  ~VelGmRemoteSettings() override;

  bool HasKey(std::string_view key) override;
  // A value's text form read as the type: "5" and 5 both give 5; a text that does not read as one
  // gives 0 (false), not the default. The default when the key is absent.
  std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) override;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) override;
  bool GetBool(std::string_view key, bool defaultValue = false) override;
  std::string GetString(std::string_view key, std::string defaultValue = {}) override;
  ZintarUtils::JsonObject GetObject(std::string_view key, ZintarUtils::JsonObject defaultValue) override;

  // The server's settings, when the client initializes.
  void MoxGmOnInitialized(const ZintarUtils::JsonObject& parameters, const VelGmGameSettings& gameSettings);
  // The stored settings, when the client cannot reach the tracker.
  void MoxGmOnStatusChanged(InitializationStatus status);

 protected:
  bool FindSetting(std::string_view key, const ZintarUtils::JsonValue*& value) override;

 private:
  // The map of `text`, or null when it is not a JSON object.
  static ZintarUtils::JsonValue ParseSettings(std::string_view text);
  void UnsubscribeInitialized();
  void UnsubscribeStatusChanged();

  ZintarUtils::JsonValue _settings = ZintarUtils::JsonObject{};  // a map, or null
  std::uint64_t _initializedHandler = 0;
  std::uint64_t _statusChangedHandler = 0;
};

}  // namespace ZintarGM::RemoteSettings
