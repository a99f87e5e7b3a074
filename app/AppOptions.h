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

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

struct AppOptions {
  static constexpr int kMaxWindowSide = 16384;
  static constexpr int kMinWindowSide = 16;
  static constexpr float kMinRenderScale = 0.25f;

  bool showHelp = false;
  bool showVersion = false;
  bool headless = false;
  std::filesystem::path dataDirectory;     // empty: the per-user default
  std::filesystem::path contentDirectory;  // empty: found beside the program (see ContentRoot)
  std::optional<long> frames;              // stop after this many frames; none: run until quit
  LogLevel logLevel = LogLevel::Info;
  std::filesystem::path screenshot;  // write the last frame here as PNG, then exit
  std::optional<int> level;          // start at this main level (stored as the player's level)
  std::optional<WindowSize> window;  // none: the replay's size, else the default portrait size
  float renderScale = 1.0f;          // scene resolution relative to the picture, in [0.25, 1]
  std::filesystem::path record;      // write the pointer events of the run here
  std::filesystem::path replay;      // play these pointer events back with a fixed frame time
  std::filesystem::path audioCapture;  // write the mixed sound of the run here (16-bit PCM WAV)
  // The game-management client (empty or none: the scene's settings).
  std::string trackerUrl;               // the tracker's base URL, https://HOST[:PORT]/PATH
  std::filesystem::path trackerCaFile;  // PEM file of the CAs trusted for the tracker's certificate
  std::optional<int> gameId;            // the game's id at the tracker, 1 or more
  std::filesystem::path secretKeyFile;  // a file holding the game's secret key (never the key itself)
  bool offline = false;                 // no network: the client waits for a connection that never comes
  bool tuneQuality = false;             // run the live tune's measuring loop until the quality settles
  std::string attributionUrl;           // the attribution service's base URL; empty: attribution off
};

struct AppOptionsError {
  std::string message;
};

class AppOptionsParser {
 public:
  static constexpr int kUsageErrorExitCode = 2;

  // `arguments` excludes the program name. Options take their value as the next argument or after
  // '=' ("--frames 10", "--frames=10"); a repeated option keeps its last value. Options that cannot
  // go together (a screenshot needs a window) are refused here too.
  static std::variant<AppOptions, AppOptionsError> Parse(std::span<const std::string_view> arguments);
  static std::variant<AppOptions, AppOptionsError> Parse(int argc, const char* const* argv);

  static std::string UsageText();
  static std::string_view LogLevelName(LogLevel level);
};

}  // namespace curvekick
