// The command line of curvekick. Parsing never exits or prints: it yields the options or one error
// text naming the bad option or value, and the caller decides (usage errors exit with code 2).
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace curvekick {

enum class LogLevel { Debug, Info, Warning, Error };

struct AppOptions {
  bool showHelp = false;
  bool showVersion = false;
  bool headless = false;
  std::filesystem::path dataDirectory;  // empty: the per-user default
  std::optional<long> frames;           // stop after this many frames; none: run until quit
  LogLevel logLevel = LogLevel::Info;
};

struct AppOptionsError {
  std::string message;
};

class AppOptionsParser {
 public:
  static constexpr int kUsageErrorExitCode = 2;

  // `arguments` excludes the program name. Options take their value as the next argument or after
  // '=' ("--frames 10", "--frames=10"); a repeated option keeps its last value.
  static std::variant<AppOptions, AppOptionsError> Parse(std::span<const std::string_view> arguments);
  static std::variant<AppOptions, AppOptionsError> Parse(int argc, const char* const* argv);

  static std::string UsageText();
  static std::string_view LogLevelName(LogLevel level);
};

}  // namespace curvekick
