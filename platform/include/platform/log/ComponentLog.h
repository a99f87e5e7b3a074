// The line of a component logger (the client library's and the game's both write these): the
// component name in brackets, the prefix in brackets, a colon and the text,
//   "[LevelController] [Load]: level 3 loaded"
// with "[DEBUG] " in front of Debug lines, written to the platform log on the channel of its level.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The component loggers' levels, by value (their own enums share these numbers).
enum class ComponentLogLevel : std::int32_t {
  None = 0,
  Debug = 5,
  Info = 10,
  Warning = 20,
  Exception = 30,
  Error = 40,
  Special = 50,
};

// "[Component] [Prefix]: text"; an empty component or prefix leaves its brackets out.
std::string ComponentLogLine(std::string_view componentName, std::string_view prefix, std::string_view text);

// Writes the line of `level`: Debug as a Warning with "[DEBUG] " in front, Info, Warning, Exception
// (as an exception's report), Error and Special (as Errors). None writes nothing.
void WriteComponentLog(ComponentLogLevel level, std::string_view componentName, std::string_view prefix,
                       std::string_view text);

}  // namespace platform
