/*
 * Builds one text line from a component name, a prefix and a message, then sends it to the Log
 * channel that matches the level. Error and Special share the error channel, and None writes
 * nothing.
 */
#include "platform/log/ComponentLog.h"

#include <stdexcept>

#include "platform/log/Log.h"

namespace platform {

// "Door", "AI" and "opened" give "[Door] [AI]: opened". An empty name or prefix loses its brackets
// too, but the colon stays: with both empty the line is ": opened".
std::string ComponentLogLine(std::string_view componentName, std::string_view prefix, std::string_view text) {
  std::string line;
  if (!componentName.empty()) line.append("[").append(componentName).append("] ");
  if (!prefix.empty()) line.append("[").append(prefix).append("]");
  line.append(": ").append(text);
  return line;
}

void WriteComponentLog(ComponentLogLevel level, std::string_view componentName, std::string_view prefix,
                       std::string_view text) {
  const std::string line = ComponentLogLine(componentName, prefix, text);
  switch (level) {
    case ComponentLogLevel::Debug:
      // Debug has no channel of its own, so the marker is what tells these lines from real
      // warnings.
      Log::Warning("[DEBUG] " + line);
      break;
    case ComponentLogLevel::Info:
      Log::Info(line);
      break;
    case ComponentLogLevel::Warning:
      Log::Warning(line);
      break;
    case ComponentLogLevel::Exception:
      Log::Exception(std::runtime_error(line));
      break;
    case ComponentLogLevel::Error:
    case ComponentLogLevel::Special:
      Log::Error(line);
      break;
    case ComponentLogLevel::None:
      break;
  }
}

}  // namespace platform
