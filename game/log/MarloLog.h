// The game's own logger: the same lines and filtering as the client library's logger, kept apart so
// the game does not depend on the client for its diagnostics, with two more levels (Exception,
// Special). A line reads "[Component] [Prefix]: text"; one class-wide switch, off at start, silences
// every instance.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/log/ComponentLog.h"

namespace MarloLog {

enum class DebugLevels : std::int32_t {
  None = 0,  // as a threshold: lets everything through except Special
  Debug = 5,
  Info = 10,
  Warning = 20,
  Exception = 30,
  Error = 40,
  Special = 50,
};

class VelLog {
 public:
  static inline std::atomic<bool> IsDebugModeOn{false};

  VelLog(std::string componentName, DebugLevels debugLevel)
      : DebugLevel(debugLevel), _componentName(std::move(componentName)) {}

  void Debug(std::string_view log, std::string_view prefix = {}) const {
    WriteFrom(DebugLevels::Debug, log, prefix);
  }
  void Info(std::string_view log, std::string_view prefix = {}) const {
    WriteFrom(DebugLevels::Info, log, prefix);
  }
  void Warning(std::string_view log, std::string_view prefix = {}) const {
    WriteFrom(DebugLevels::Warning, log, prefix);
  }
  void Exception(std::string_view log, std::string_view prefix = {}) const {
    WriteFrom(DebugLevels::Exception, log, prefix);
  }
  void Error(std::string_view log, std::string_view prefix = {}) const {
    WriteFrom(DebugLevels::Error, log, prefix);
  }
  // Only a logger whose threshold is exactly Special shows these lines.
  void Special(std::string_view log, std::string_view prefix = {}) const {
    if (DebugLevel == DebugLevels::Special) ShowLog(log, DebugLevels::Special, prefix);
  }

  std::string ComponentName() const {
    return _componentName.empty() ? std::string() : "[" + _componentName + "] ";
  }
  void SetComponentName(std::string componentName) { _componentName = std::move(componentName); }

  DebugLevels DebugLevel;

 private:
  void WriteFrom(DebugLevels level, std::string_view log, std::string_view prefix) const {
    if (static_cast<std::int32_t>(DebugLevel) <= static_cast<std::int32_t>(level))
      ShowLog(log, level, prefix);
  }

  void ShowLog(std::string_view log, DebugLevels level, std::string_view prefix) const {
    if (!IsDebugModeOn.load(std::memory_order_relaxed)) return;
    platform::WriteComponentLog(static_cast<platform::ComponentLogLevel>(level), _componentName, prefix, log);
  }

  std::string _componentName;
};

}  // namespace MarloLog
