// The client library's logger: one instance per service, carrying the service's component name and
// its own threshold. A line reads "[Component] [Prefix]: text" and goes to one of the platform log's
// channels. One class-wide switch, off at start, silences every instance; the host application turns
// it on to see any line at all. Nothing is stored and nothing is thrown.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace ZintarLog {

enum class DebugLevels : std::int32_t {
  None = 0,  // as a threshold: lets everything through
  Debug = 5,
  Info = 10,
  Warning = 20,
  Exception = 30,
  Error = 40,
  Special = 50,
};

class VelLog {
 public:
  // Master switch of every logger. Read on each call without a lock; set by the host application.
  static inline std::atomic<bool> IsDebugModeOn{false};

  // An empty component name leaves the component part out of the lines.
  VelLog(std::string componentName, DebugLevels debugLevel);

  // Each writes when DebugLevel is at most the call's level. An empty prefix adds nothing.
  void Debug(std::string_view log, std::string_view prefix = {}) const;
  void Info(std::string_view log, std::string_view prefix = {}) const;
  void Warning(std::string_view log, std::string_view prefix = {}) const;
  void Error(std::string_view log, std::string_view prefix = {}) const;

  // "[Name] " as it starts a line, or empty when there is no name.
  std::string ComponentName() const;
  void SetComponentName(std::string componentName) { _componentName = std::move(componentName); }

  DebugLevels DebugLevel;

 private:
  void ShowLog(std::string_view log, DebugLevels level, std::string_view prefix) const;

  std::string _componentName;
};

}  // namespace ZintarLog
