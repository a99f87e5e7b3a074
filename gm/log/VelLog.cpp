/*
 * Filters a component's messages and passes them to the platform log. Each level method compares
 * its level with the instance's DebugLevel, and ShowLog then checks the IsDebugModeOn switch. A
 * message needs to pass both, errors included.
 */
#include "gm/log/VelLog.h"

#include "platform/log/ComponentLog.h"

namespace ZintarLog {
namespace {

// Levels compare by number, so a threshold lets through its own level and those with higher
// values.
bool PassesThreshold(DebugLevels threshold, DebugLevels level) {
  return static_cast<std::int32_t>(threshold) <= static_cast<std::int32_t>(level);
}

}  // namespace

VelLog::VelLog(std::string componentName, DebugLevels debugLevel)
    : DebugLevel(debugLevel), _componentName(std::move(componentName)) {}

void VelLog::Debug(std::string_view log, std::string_view prefix) const {
  if (PassesThreshold(DebugLevel, DebugLevels::Debug)) ShowLog(log, DebugLevels::Debug, prefix);
}

void VelLog::Info(std::string_view log, std::string_view prefix) const {
  if (PassesThreshold(DebugLevel, DebugLevels::Info)) ShowLog(log, DebugLevels::Info, prefix);
}

void VelLog::Warning(std::string_view log, std::string_view prefix) const {
  if (PassesThreshold(DebugLevel, DebugLevels::Warning)) ShowLog(log, DebugLevels::Warning, prefix);
}

void VelLog::Error(std::string_view log, std::string_view prefix) const {
  if (PassesThreshold(DebugLevel, DebugLevels::Error)) ShowLog(log, DebugLevels::Error, prefix);
}

std::string VelLog::ComponentName() const {
  if (_componentName.empty()) return {};
  return "[" + _componentName + "] ";
}

void VelLog::ShowLog(std::string_view log, DebugLevels level, std::string_view prefix) const {
  if (!IsDebugModeOn.load(std::memory_order_relaxed)) return;
  // The cast carries the number over, so both level enums must keep matching values.
  platform::WriteComponentLog(static_cast<platform::ComponentLogLevel>(level), _componentName, prefix, log);
}

}  // namespace ZintarLog
