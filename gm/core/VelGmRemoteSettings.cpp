/*
 * Holds the settings the server sends with its initialize answer and serves them by key through
 * typed getters. A successful initialization parses them and saves their text to the preferences;
 * a start that is offline or fails reads that saved text back instead. Both paths end in
 * SetRemoteSettingsReceived, and while IsRemoteSettingsReceived() is false a getter logs an error
 * and returns the caller's default.
 */
#include "gm/core/VelGmRemoteSettings.h"

#include <string>

#include "gm/core/VelGm.h"
#include "gm/utils/Json.h"
#include "platform/prefs/Preferences.h"

namespace ZintarGM::RemoteSettings {

using ZintarUtils::JsonObject;
using ZintarUtils::JsonValue;

VelGmRemoteSettings::VelGmRemoteSettings() {
  // Both lambdas capture this, so the ids are kept for the destructor to end the subscriptions
  // before the object goes.
  _initializedHandler = VelGm::Initialized.Subscribe(
      [this](const JsonObject& parameters, const VelGmGameSettings& gameSettings) {
        MoxGmOnInitialized(parameters, gameSettings);
      });
  _statusChangedHandler =
      VelGm::StatusChanged.Subscribe([this](InitializationStatus status) { MoxGmOnStatusChanged(status); });
}

VelGmRemoteSettings::~VelGmRemoteSettings() {
  UnsubscribeInitialized();
  UnsubscribeStatusChanged();
}

void VelGmRemoteSettings::MoxGmOnInitialized(const JsonObject& parameters, const VelGmGameSettings&) {
  // Dropping the status handler too means a later status can't replace the server's settings with
  // the stored ones.
  UnsubscribeInitialized();
  UnsubscribeStatusChanged();
  const JsonValue* settings = parameters.Find(_remoteSettingsKey);
  if (settings == nullptr) {
    // No offline fallback either: the status handler has just left.
    Log.Debug("Server did NOT return any RemoteSettings");
    return;
  }
  const std::string text = settings->TextForm();
  _settings = ParseSettings(text);
  platform::Preferences::SetString(_remoteSettingsKey, text);
  SetRemoteSettingsReceived(true);
}

void VelGmRemoteSettings::MoxGmOnStatusChanged(InitializationStatus status) {
  if (status != InitializationStatus::WaitingToConnectInternet && status != InitializationStatus::Failed)
    return;
  // The Initialized handler stays subscribed: if a retry succeeds later, the server's settings
  // replace the stored ones and receipt is reported a second time.
  UnsubscribeStatusChanged();
  bool success = false;
  if (platform::Preferences::HasKey(_remoteSettingsKey)) {
    JsonValue stored = ParseSettings(platform::Preferences::GetString(_remoteSettingsKey));
    if (stored.IsObject()) _settings = std::move(stored);
    success = true;
  }
  SetRemoteSettingsReceived(success);
}

// The result tells whether settings have been received at all; a missing key still returns true,
// with value left null. Callers therefore check both.
bool VelGmRemoteSettings::FindSetting(std::string_view key, const JsonValue*& value) {
  value = nullptr;
  if (!IsRemoteSettingsReceived()) {
    Log.Error("MoxRemoteSettings did NOT received!");
    return false;
  }
  value = _settings.Find(key);
  return true;
}

bool VelGmRemoteSettings::HasKey(std::string_view key) {
  const JsonValue* value = nullptr;
  return FindSetting(key, value) && value != nullptr;
}

std::int32_t VelGmRemoteSettings::GetInt(std::string_view key, std::int32_t defaultValue) {
  const JsonValue* value = nullptr;
  if (!FindSetting(key, value) || value == nullptr) return defaultValue;
  // The default covers a missing key only. A value that is there but isn't a plain 32-bit integer
  // gives 0: with "1.5" stored, GetInt(key, 7) returns 0, not 7.
  return NumberText::ParseInt32(value->TextForm()).value_or(0);
}

float VelGmRemoteSettings::GetFloat(std::string_view key, float defaultValue) {
  const JsonValue* value = nullptr;
  if (!FindSetting(key, value) || value == nullptr) return defaultValue;
  return NumberText::ParseFloat(value->TextForm()).value_or(0.0f);
}

bool VelGmRemoteSettings::GetBool(std::string_view key, bool defaultValue) {
  const JsonValue* value = nullptr;
  if (!FindSetting(key, value) || value == nullptr) return defaultValue;
  // Only the words true and false parse, so a stored "1" reads as false even when defaultValue is
  // true.
  return NumberText::ParseBool(value->TextForm()).value_or(false);
}

std::string VelGmRemoteSettings::GetString(std::string_view key, std::string defaultValue) {
  const JsonValue* value = nullptr;
  if (!FindSetting(key, value) || value == nullptr) return defaultValue;
  return value->TextForm();
}

JsonObject VelGmRemoteSettings::GetObject(std::string_view key, JsonObject defaultValue) {
  const JsonValue* value = nullptr;
  // Unlike the number getters, a value of the wrong kind falls back to the default here.
  if (!FindSetting(key, value) || value == nullptr || !value->IsObject()) return defaultValue;
  return value->AsObject();
}

JsonValue VelGmRemoteSettings::ParseSettings(std::string_view text) {
  JsonValue parsed;
  std::string error;
  // Valid JSON that isn't an object, such as "[1]", is turned away like broken text; both give an
  // empty JsonValue.
  if (!ZintarUtils::Json::TryDeserialize(text, parsed, error) || !parsed.IsObject()) return JsonValue();
  return parsed;
}

void VelGmRemoteSettings::UnsubscribeInitialized() {
  // Id 0 stands for no subscription, which lets the destructor repeat this after a handler has
  // already unsubscribed.
  if (_initializedHandler != 0) VelGm::Initialized.Unsubscribe(_initializedHandler);
  _initializedHandler = 0;
}

void VelGmRemoteSettings::UnsubscribeStatusChanged() {
  if (_statusChangedHandler != 0) VelGm::StatusChanged.Unsubscribe(_statusChangedHandler);
  _statusChangedHandler = 0;
}

}  // namespace ZintarGM::RemoteSettings
