// A source of remote settings: named values the tracker can change without a new build. It tells
// when settings have been received (from the server, or from storage while offline) and, one physics
// step later, that it is initialized; its typed getters read one value each.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "gm/core/NumberText.h"
#include "gm/log/VelLog.h"
#include "gm/utils/JsonValue.h"
#include "platform/core/Event.h"

namespace ZintarGM::RemoteSettings {

class VelRemoteSettingsProvider {
 public:
  // The routine key of the deferred initialized step: a second request within one step replaces it.
  static constexpr const char* kInitializationKey = "gmRemoteSettingsInitialization";

  VelRemoteSettingsProvider() = default;
  virtual ~VelRemoteSettingsProvider() = default;
  VelRemoteSettingsProvider(const VelRemoteSettingsProvider&) = delete;
  VelRemoteSettingsProvider& operator=(const VelRemoteSettingsProvider&) = delete;

  // Fired one physics step after settings were set, with whether there were any.
  platform::Event<bool> Initialized;
  // Fired each time settings are set, from the server or from storage.
  platform::Event<bool> RemoteSettingsReceived;

  bool IsInitialized() const { return _isInitialized; }
  bool IsRemoteSettingsReceived() const { return _isRemoteSettingsReceived; }

  virtual bool HasKey(std::string_view key) = 0;
  virtual std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) = 0;
  virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) = 0;
  virtual bool GetBool(std::string_view key, bool defaultValue = false) = 0;
  virtual std::string GetString(std::string_view key, std::string defaultValue = {}) = 0;
  virtual ZintarUtils::JsonObject GetObject(std::string_view key, ZintarUtils::JsonObject defaultValue) = 0;

  // The list under `key` with each element converted to T (numbers, texts of numbers, booleans and
  // the like), skipping elements that do not convert; the default when the key is absent, when no
  // element converts, or when the value is not a list (with an Error line).
  template <class T>
  std::vector<T> GetArray(std::string_view key, std::vector<T> defaultValue = {});

  // Runs `action` now when initialized, else once at the next Initialized, whatever its flag.
  void DoAfterInitialized(std::function<void()> action);

  // Marks settings as set (or known to be absent), tells the listeners, and one physics step of game
  // time later becomes initialized.
  void SetRemoteSettingsReceived(bool success);

  ZintarLog::VelLog Log{"VelRemoteSettingsProvider", ZintarLog::DebugLevels::Info};

 protected:
  // The value under `key`, or null; false (after logging) when settings cannot be read yet.
  virtual bool FindSetting(std::string_view key, const ZintarUtils::JsonValue*& value) = 0;

 private:
  template <class T>
  static std::optional<T> ConvertElement(const ZintarUtils::JsonValue& element);

  bool _isInitialized = false;
  bool _isRemoteSettingsReceived = false;
};

template <class T>
std::vector<T> VelRemoteSettingsProvider::GetArray(std::string_view key, std::vector<T> defaultValue) {
  const ZintarUtils::JsonValue* value = nullptr;
  if (!FindSetting(key, value) || value == nullptr) return defaultValue;
  if (!value->IsArray()) {
    Log.Error("Incoming object is NOT list!!!!");
    return defaultValue;
  }
  std::vector<T> converted;
  for (const ZintarUtils::JsonValue& element : value->AsArray()) {
    if (std::optional<T> item = ConvertElement<T>(element)) converted.push_back(std::move(*item));
  }
  return converted.empty() ? defaultValue : converted;
}

template <class T>
std::optional<T> VelRemoteSettingsProvider::ConvertElement(const ZintarUtils::JsonValue& element) {
  using ZintarUtils::JsonKind;
  if constexpr (std::is_same_v<T, bool>) {
    switch (element.Kind()) {
      case JsonKind::Boolean:
        return element.AsBoolean();
      case JsonKind::Integer:
        return element.AsInteger() != 0;
      case JsonKind::Floating:
        return element.AsFloating() != 0.0;
      case JsonKind::String:
        return NumberText::ParseBool(element.AsString());
      default:
        return std::nullopt;
    }
  } else if constexpr (std::is_integral_v<T>) {
    std::optional<long double> number;
    switch (element.Kind()) {
      case JsonKind::Boolean:
        return static_cast<T>(element.AsBoolean() ? 1 : 0);
      case JsonKind::Integer:
        number = static_cast<long double>(element.AsInteger());
        break;
      case JsonKind::Floating:
        // Whole numbers to the nearest, halves to even.
        if (std::isfinite(element.AsFloating()))
          number = std::nearbyint(static_cast<long double>(element.AsFloating()));
        break;
      case JsonKind::String:
        if (auto parsed = NumberText::ParseInt64(element.AsString()))
          number = static_cast<long double>(*parsed);
        break;
      default:
        break;
    }
    if (!number || *number < static_cast<long double>(std::numeric_limits<T>::min()) ||
        *number > static_cast<long double>(std::numeric_limits<T>::max()))
      return std::nullopt;
    return static_cast<T>(*number);
  } else if constexpr (std::is_floating_point_v<T>) {
    switch (element.Kind()) {
      case JsonKind::Boolean:
        return static_cast<T>(element.AsBoolean() ? 1 : 0);
      case JsonKind::Integer:
        return static_cast<T>(element.AsInteger());
      case JsonKind::Floating:
        return static_cast<T>(element.AsFloating());
      case JsonKind::String:
        if (auto parsed = NumberText::ParseDouble(element.AsString())) return static_cast<T>(*parsed);
        return std::nullopt;
      default:
        return std::nullopt;
    }
  } else if constexpr (std::is_same_v<T, std::string>) {
    switch (element.Kind()) {
      case JsonKind::Boolean:
        return std::string(element.AsBoolean() ? "True" : "False");
      case JsonKind::Integer:
      case JsonKind::Floating:
      case JsonKind::String:
        return element.TextForm();
      default:
        return std::nullopt;
    }
  } else {
    static_assert(sizeof(T) == 0, "GetArray converts to numbers, booleans and texts");
  }
}

}  // namespace ZintarGM::RemoteSettings
