/*
 * Turns the command line into a filled AppOptions or a single error message. Parse walks the
 * arguments from left to right, splits each at its first '=', and asks TakesValue whether a value
 * belongs to the name. Names with a value go on to ApplyValue, the others to ApplyFlag. The
 * helpers that fill options return nullopt for success and an error otherwise, and the first error
 * ends the parse. Checks between options wait until all arguments are read, so the order of
 * options does not affect them.
 */
#include "app/AppOptions.h"

#include <charconv>
#include <system_error>
#include <vector>

namespace curvekick {
namespace {

// Read in both directions: ParseLogLevel goes from name to level, LogLevelName from level to name.
constexpr std::pair<std::string_view, LogLevel> kLogLevels[] = {
    {"debug", LogLevel::Debug},
    {"info", LogLevel::Info},
    {"warning", LogLevel::Warning},
    {"error", LogLevel::Error},
};

// Being listed here or in the next table is what makes Parse fetch a value. A new option also
// needs a branch in ApplyValue or ApplyGmClientValue: listed without one, its value would be
// accepted and dropped; with a branch but not listed, it would end in ApplyFlag as unknown.
constexpr std::string_view kValueOptions[] = {"--data-dir", "--frames",     "--log-level",    "--screenshot",
                                              "--level",    "--window",     "--render-scale", "--record",
                                              "--replay",   "--content-dir", "--audio-capture"};
// The game-management client's.
constexpr std::string_view kGmClientValueOptions[] = {"--tracker", "--tracker-ca", "--game-id",
                                                      "--secret-key-file", "--attribution"};

std::string Quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// The whole text must be the number; from_chars alone accepts a valid prefix.
template <class Number>
std::optional<Number> ParseWhole(std::string_view text) {
  Number value{};
  // For "12x" the parse succeeds with 12 but end points at the 'x', so the comparison below
  // refuses it. A number too large for the type sets error instead, and a leading blank or '+' is
  // not accepted.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The match is exact and in lower case: "warning" is found, "Warning" and "warn" give nullopt.
std::optional<LogLevel> ParseLogLevel(std::string_view text) {
  for (const auto& [name, level] : kLogLevels) {
    if (text == name) return level;
  }
  return std::nullopt;
}

std::optional<WindowSize> ParseWindowSize(std::string_view text) {
  // Splits at the first 'x': "540x960" gives "540" and "960". In "540x960x2" the second part is
  // "960x2", which ParseWhole refuses.
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = ParseWhole<int>(text.substr(0, x));
  const auto height = ParseWhole<int>(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  // Both limits are inclusive, so 16x16384 passes and 15x960 does not.
  for (int side : {*width, *height}) {
    if (side < AppOptions::kMinWindowSide || side > AppOptions::kMaxWindowSide) return std::nullopt;
  }
  return WindowSize{*width, *height};
}

// Used twice: TakesValue needs it to fetch the value, ApplyValue to pass the option on to
// ApplyGmClientValue.
bool IsGmClientValueOption(std::string_view name) {
  for (std::string_view option : kGmClientValueOptions) {
    if (name == option) return true;
  }
  return false;
}

bool TakesValue(std::string_view name) {
  for (std::string_view option : kValueOptions) {
    if (name == option) return true;
  }
  return IsGmClientValueOption(name);
}

// For --frames with the value x this gives "invalid value 'x' for --frames: expected a whole
// number, 0 or more".
AppOptionsError InvalidValue(std::string_view name, std::string_view value, std::string_view expected) {
  return AppOptionsError{"invalid value " + Quoted(value) + " for " + std::string(name) + ": expected " +
                         std::string(expected)};
}

// An empty path in AppOptions means the option was not given, so an empty value is refused here
// rather than passing for the default. The target is written only on success, and nothing checks
// that the path exists.
std::optional<AppOptionsError> NeedsPath(std::string_view name, std::string_view value,
                                         std::filesystem::path& target, std::string_view what) {
  if (value.empty()) {
    return AppOptionsError{"option " + std::string(name) + " needs " + std::string(what) +
                           ", not an empty value"};
  }
  target = std::filesystem::path(value);
  return std::nullopt;
}

// The tracker's base URL: HTTPS only (the secret key travels with every request), with a host, kept
// without a trailing "/" since endpoints are appended as "/name".
std::optional<AppOptionsError> ApplyTrackerUrl(AppOptions& options, std::string_view value) {
  constexpr std::string_view kScheme = "https://";
  // Without the scheme, rest stays empty and so does host, so one test below covers both a wrong
  // scheme and a missing host. The comparison is case-sensitive.
  std::string_view rest = value.starts_with(kScheme) ? value.substr(kScheme.size()) : std::string_view();
  const std::string_view host = rest.substr(0, rest.find_first_of("/:?#"));
  if (host.empty() || value.find_first_of(" \t\n\r") != std::string_view::npos) {
    return InvalidValue("--tracker", value,
                        "an https:// URL with a host, such as https://127.0.0.1:8443/tracker");
  }
  while (value.ends_with('/')) value.remove_suffix(1);
  options.trackerUrl = std::string(value);
  return std::nullopt;
}

// The attribution service's base URL: HTTPS only too (the developer key travels with every request).
std::optional<AppOptionsError> ApplyAttributionUrl(AppOptions& options, std::string_view value) {
  // A scratch AppOptions lets the tracker's rules run without touching the caller's trackerUrl.
  // The error from that check is replaced, since its text names --tracker.
  AppOptions parsed;
  if (ApplyTrackerUrl(parsed, value)) {
    return InvalidValue("--attribution", value,
                        "an https:// URL with a host, such as https://127.0.0.1:8443/attribution");
  }
  options.attributionUrl = parsed.trackerUrl;
  return std::nullopt;
}

std::optional<AppOptionsError> ApplyGmClientValue(AppOptions& options, std::string_view name,
                                                  std::string_view value) {
  if (name == "--tracker") return ApplyTrackerUrl(options, value);
  if (name == "--attribution") return ApplyAttributionUrl(options, value);
  if (name == "--tracker-ca") return NeedsPath(name, value, options.trackerCaFile, "a file");
  if (name == "--secret-key-file") return NeedsPath(name, value, options.secretKeyFile, "a file");
  if (name == "--game-id") {
    const auto id = ParseWhole<int>(value);
    if (!id || *id < 1) return InvalidValue(name, value, "the game's id at the tracker, 1 or more");
    // Assigned only after the range check, so the optional is either empty or holds 1 or more.
    options.gameId = id;
  }
  return std::nullopt;
}

// Expects a name that TakesValue accepted; a name without a branch falls through to nullopt as if
// applied. Path options return directly from NeedsPath. The others parse first, then check the
// range, and write to options only when both succeed.
std::optional<AppOptionsError> ApplyValue(AppOptions& options, std::string_view name,
                                          std::string_view value) {
  if (IsGmClientValueOption(name)) return ApplyGmClientValue(options, name, value);
  if (name == "--data-dir") return NeedsPath(name, value, options.dataDirectory, "a directory");
  if (name == "--content-dir") return NeedsPath(name, value, options.contentDirectory, "a directory");
  if (name == "--screenshot") return NeedsPath(name, value, options.screenshot, "a file");
  if (name == "--record") return NeedsPath(name, value, options.record, "a file");
  if (name == "--replay") return NeedsPath(name, value, options.replay, "a file");
  if (name == "--audio-capture") return NeedsPath(name, value, options.audioCapture, "a file");
  if (name == "--frames") {
    const auto frames = ParseWhole<long>(value);
    // Zero is allowed and stored as a present value, which differs from nullopt, meaning no frame
    // limit. "-1" parses as a number and is refused by the range test.
    if (!frames || *frames < 0) return InvalidValue(name, value, "a whole number, 0 or more");
    options.frames = frames;
  } else if (name == "--level") {
    const auto level = ParseWhole<int>(value);
    if (!level || *level < 1) return InvalidValue(name, value, "a main level number, 1 or more");
    options.level = level;
  } else if (name == "--window") {
    const auto size = ParseWindowSize(value);
    if (!size) {
      // The limits in the message come from the same constants that ParseWindowSize tests.
      return InvalidValue(name, value,
                          "WIDTHxHEIGHT, each from " + std::to_string(AppOptions::kMinWindowSide) + " to " +
                              std::to_string(AppOptions::kMaxWindowSide));
    }
    options.window = size;
  } else if (name == "--render-scale") {
    // from_chars also reads "nan" and "inf" as floats, so a successful parse alone does not mean a
    // usable scale.
    const auto scale = ParseWhole<float>(value);
    // Written so that NaN fails too.
    if (!scale || !(*scale >= AppOptions::kMinRenderScale && *scale <= 1.0f)) {
      return InvalidValue(name, value, "a number from 0.25 to 1");
    }
    options.renderScale = *scale;
  } else if (name == "--log-level") {
    const auto level = ParseLogLevel(value);
    if (!level) return InvalidValue(name, value, "one of debug, info, warning, error");
    options.logLevel = *level;
  }
  return std::nullopt;
}

// Receives each name that is not in the value tables, so its last branch is where unknown options
// are reported.
std::optional<AppOptionsError> ApplyFlag(AppOptions& options, std::string_view name) {
  if (name == "--help" || name == "-h") {
    options.showHelp = true;
  } else if (name == "--version") {
    options.showVersion = true;
  } else if (name == "--headless") {
    options.headless = true;
  } else if (name == "--offline") {
    options.offline = true;
  } else if (name == "--tune-quality") {
    options.tuneQuality = true;
  } else if (name == "--secret-key") {
    // Parsing stops at this name, so a key given as the next argument is neither read nor echoed
    // in the message.
    return AppOptionsError{
        "there is no option --secret-key: a key on the command line is visible to every "
        "user of the machine; put it in a file and give --secret-key-file FILE"};
  } else {
    return AppOptionsError{"unknown option " + Quoted(name)};
  }
  return std::nullopt;
}

// Tells whether two paths lead to one file, even when one of them has yet to be created.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  // equivalent asks the file system, so it sees through links, but it needs existing files; on
  // failure it returns false and the comparison by text below decides.
  if (std::filesystem::equivalent(a, b, error)) return true;
  // Works for files not yet written: "run.rec" and "./run.rec" become the same absolute path.
  // Links are not followed here.
  return std::filesystem::absolute(a, error).lexically_normal() ==
         std::filesystem::absolute(b, error).lexically_normal();
}

std::optional<AppOptionsError> CheckCombination(const AppOptions& options) {
  if (options.headless && !options.screenshot.empty()) {
    return AppOptionsError{"option --screenshot needs a window: it cannot go with --headless"};
  }
  // Both paths must be set before they are compared, since an empty one only means that the option
  // is absent.
  if (!options.record.empty() && !options.replay.empty() && SameFile(options.record, options.replay)) {
    return AppOptionsError{"options --record and --replay name the same file " +
                           Quoted(options.record.string())};
  }
  // A capture written over the replay or the recording would lose it.
  for (const auto& [other, path] :
       {std::pair{"--replay", &options.replay}, std::pair{"--record", &options.record}}) {
    // Either pair can clash on its own, so the capture is checked against the replay and the
    // recording in turn, skipping whichever was not given.
    if (!options.audioCapture.empty() && !path->empty() && SameFile(options.audioCapture, *path)) {
      return AppOptionsError{"options --audio-capture and " + std::string(other) + " name the same file " +
                             Quoted(options.audioCapture.string())};
    }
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
    // Without '=' equals is npos and substr returns the whole argument. With "--data-dir=a=b" the
    // name is "--data-dir" and the value "a=b", as only the first '=' splits.
    const std::string_view name = argument.substr(0, equals);
    if (!TakesValue(name)) {
      // Refuses a flag written with a value, such as "--offline=1", rather than ignoring the
      // value.
      if (equals != std::string_view::npos) {
        return AppOptionsError{"option " + std::string(name) + " takes no value"};
      }
      if (auto error = ApplyFlag(options, name)) return *error;
      continue;
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      // "--frames=" gives an empty value, which the checks in ApplyValue then refuse.
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The increment makes the loop skip the value. The next argument is taken whatever it looks
      // like, so "--frames -1" reaches the range check, and "--data-dir --headless" names a
      // directory "--headless".
      value = arguments[++i];
    } else {
      return AppOptionsError{"option " + std::string(name) + " needs a value"};
    }
    if (auto error = ApplyValue(options, name, value)) return *error;
  }
  // Help and version win over clashing options, so "--help --headless --screenshot a.png" still
  // succeeds. An unknown option or bad value has already returned an error from the loop.
  if (options.showHelp || options.showVersion) return options;
  if (auto error = CheckCombination(options)) return *error;
  return options;
}

std::variant<AppOptions, AppOptionsError> AppOptionsParser::Parse(int argc, const char* const* argv) {
  std::vector<std::string_view> arguments;
  // Starts at 1 to leave out the program name. The views point into argv, which is enough because
  // the results copy their text into strings and paths.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return Parse(arguments);
}

// Defaults and limits are written out by hand here, so a change to a constant such as
// kMinRenderScale, or to an option, must be repeated in this text.
std::string AppOptionsParser::UsageText() {
  return "Usage: curvekick [OPTION]...\n"
         "Plays Curve Kick in a window (or without one, with --headless).\n"
         "\n"
         "  --headless           run the frame loop without a window\n"
         "  --data-dir DIR       keep the player's data in DIR\n"
         "                       (default: $XDG_DATA_HOME/curvekick or ~/.local/share/curvekick)\n"
         "  --content-dir DIR    read the game's content (scenes, levels, sprites) from DIR\n"
         "                       (default: share/curvekick/content of the installed program,\n"
         "                       or the source tree's content/ for a build run from its tree)\n"
         "  --frames N           stop after N frames (default: run until quit, or to a replay's end)\n"
         "  --level N            start at main level N (stored as the player's level)\n"
         "  --window WxH         window size in window units (default: 540x960, or the replay's)\n"
         "  --render-scale F     draw the scene at F times the picture's resolution, 0.25 to 1\n"
         "  --screenshot FILE    write the last frame as a PNG to FILE, then exit; without --frames\n"
         "                       or --replay that is the first frame of the playable level once\n"
         "                       the screen has faded in\n"
         "  --record FILE        write every pointer event with its frame number to FILE\n"
         "  --replay FILE        play the pointer events of FILE back with its fixed frame time,\n"
         "                       so that the recorded run happens again; ends with the recording\n"
         "  --audio-capture FILE write the run's mixed sound to FILE as a 16-bit PCM WAV, in\n"
         "                       the game's time (headless too, where nothing is played aloud)\n"
         "  --log-level LEVEL    debug, info, warning or error (default: info);\n"
         "                       debug also shows the game-management client's lines and,\n"
         "                       after a replay or recording, every object's final place\n"
         "\n"
         "Game-management client (it registers the game with a tracker server in the background;\n"
         "the game plays the same when no tracker answers):\n"
         "  --tracker URL        the tracker's base URL, https:// only\n"
         "                       (default: the scene's, the local tracker at "
         "https://127.0.0.1:8443/tracker)\n"
         "  --tracker-ca FILE    trust the CA certificates in FILE (PEM) for HTTPS besides the\n"
         "                       system's; tools/tracker-dev writes its own as DATA-DIR/ca.pem\n"
         "  --game-id N          the game's id at the tracker (default: the scene's)\n"
         "  --secret-key-file FILE  read the game's secret key from FILE (blanks and line ends around\n"
         "                       it are ignored; default: the scene's); never on the command line\n"
         "  --offline            no network at all: nothing is sent, the client waits for a connection\n"
         "  --tune-quality       measure the frame rate every few seconds and move the quality level\n"
         "                       (the scene's resolution) until it settles; the level is stored and\n"
         "                       reported to the tracker, and later runs start with it\n"
         "  --attribution URL    the attribution service's base URL, https:// only (conversion data\n"
         "                       and events below it; tools/tracker-dev serves one at\n"
         "                       https://127.0.0.1:PORT/attribution); default: attribution off\n"
         "\n"
         "  --version            print the version and exit\n"
         "  -h, --help           print this help and exit\n"
         "\n"
         "Without a display the window uses SDL's offscreen video driver when it gives an OpenGL\n"
         "context (SDL_VIDEODRIVER chooses a driver).\n"
         "\n"
         "Exit status:\n"
         "  0  success\n"
         "  1  start-up or run failure (content, data directory, scene, replay or record file,\n"
         "     screenshot, sound capture)\n"
         "  2  bad command line, or no OpenGL context for the window (try --headless)\n";
}

// The returned view refers to a string literal and stays valid. A value outside the table yields
// "info".
std::string_view AppOptionsParser::LogLevelName(LogLevel level) {
  for (const auto& [name, known] : kLogLevels) {
    if (known == level) return name;
  }
  return "info";
}

}  // namespace curvekick
