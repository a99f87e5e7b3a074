#include "app/AppOptions.h"

#include <charconv>
#include <vector>

namespace curvekick {
namespace {

constexpr std::pair<std::string_view, LogLevel> kLogLevels[] = {
    {"debug", LogLevel::Debug},
    {"info", LogLevel::Info},
    {"warning", LogLevel::Warning},
    {"error", LogLevel::Error},
};

std::string Quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

std::optional<long> ParseFrameCount(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

std::optional<LogLevel> ParseLogLevel(std::string_view text) {
  for (const auto& [name, level] : kLogLevels) {
    if (text == name) return level;
  }
  return std::nullopt;
}

bool TakesValue(std::string_view name) {
  return name == "--data-dir" || name == "--frames" || name == "--log-level";
}

std::optional<AppOptionsError> ApplyValue(AppOptions& options, std::string_view name,
                                          std::string_view value) {
  if (name == "--data-dir") {
    if (value.empty()) return AppOptionsError{"option --data-dir needs a directory, not an empty value"};
    options.dataDirectory = std::filesystem::path(value);
  } else if (name == "--frames") {
    const auto frames = ParseFrameCount(value);
    if (!frames) {
      return AppOptionsError{"invalid value " + Quoted(value) +
                             " for --frames: expected a whole number, 0 or more"};
    }
    options.frames = frames;
  } else if (name == "--log-level") {
    const auto level = ParseLogLevel(value);
    if (!level) {
      return AppOptionsError{"invalid value " + Quoted(value) +
                             " for --log-level: expected one of debug, info, warning, error"};
    }
    options.logLevel = *level;
  }
  return std::nullopt;
}

std::optional<AppOptionsError> ApplyFlag(AppOptions& options, std::string_view name) {
  if (name == "--help" || name == "-h") {
    options.showHelp = true;
  } else if (name == "--version") {
    options.showVersion = true;
  } else if (name == "--headless") {
    options.headless = true;
  } else {
    return AppOptionsError{"unknown option " + Quoted(name)};
  }
  return std::nullopt;
}

}  // namespace

std::variant<AppOptions, AppOptionsError> AppOptionsParser::Parse(
    std::span<const std::string_view> arguments) {
  AppOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!argument.starts_with("-")) return AppOptionsError{"unexpected argument " + Quoted(argument)};
    const size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    if (!TakesValue(name)) {
      if (equals != std::string_view::npos) {
        return AppOptionsError{"option " + std::string(name) + " takes no value"};
      }
      if (auto error = ApplyFlag(options, name)) return *error;
      continue;
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return AppOptionsError{"option " + std::string(name) + " needs a value"};
    }
    if (auto error = ApplyValue(options, name, value)) return *error;
  }
  return options;
}

std::variant<AppOptions, AppOptionsError> AppOptionsParser::Parse(int argc, const char* const* argv) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return Parse(arguments);
}

std::string AppOptionsParser::UsageText() {
  return "Usage: curvekick [OPTION]...\n"
         "Plays Curve Kick.\n"
         "\n"
         "  --headless           run the frame loop without a window\n"
         "  --data-dir DIR       keep the player's data in DIR\n"
         "                       (default: $XDG_DATA_HOME/curvekick or ~/.local/share/curvekick)\n"
         "  --frames N           stop after N frames (default: run until interrupted)\n"
         "  --log-level LEVEL    debug, info, warning or error (default: info);\n"
         "                       debug also shows the game-management client's lines\n"
         "  --version            print the version and exit\n"
         "  -h, --help           print this help and exit\n"
         "\n"
         "Exit status: 0 on success, 1 when start-up fails, 2 for a bad command line.\n";
}

std::string_view AppOptionsParser::LogLevelName(LogLevel level) {
  for (const auto& [name, known] : kLogLevels) {
    if (known == level) return name;
  }
  return "info";
}

}  // namespace curvekick
