#include "gm/log/VelLog.h"

#include <stdexcept>

#include "platform/log/Log.h"

namespace ZintarLog {
namespace {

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
  std::string message = ComponentName();
  if (!prefix.empty()) message.append("[").append(prefix).append("]");
  message.append(": ").append(log);
  switch (level) {
    case DebugLevels::Debug:
      platform::Log::Warning("[DEBUG] " + message);
      break;
    case DebugLevels::Info:
      platform::Log::Info(message);
      break;
    case DebugLevels::Warning:
      platform::Log::Warning(message);
      break;
    case DebugLevels::Exception:
      platform::Log::Exception(std::runtime_error(message));
      break;
    case DebugLevels::Error:
    case DebugLevels::Special:
      platform::Log::Error(message);
      break;
    default:
      break;
  }
}

}  // namespace ZintarLog
