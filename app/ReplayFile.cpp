/*
 * Reads and writes recordings as text, one entry per line. Read loads a file and passes it to
 * Parse, which gives the first meaningful line to Parser::Header and the later ones to
 * Parser::Line, and stops at the first error. In the other direction, Format and ReplayRecorder
 * build their lines with the same functions, so a whole replay and one recorded live share one
 * syntax. A recorder needs Open first, then writes in frame order, then Finish.
 */
#include "app/ReplayFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <sstream>
#include <system_error>

#include "platform/core/FileContents.h"

namespace curvekick {
namespace {

// Used in both directions, by Parser::Line to read a name and by ActionName to write it, so the
// two can't drift apart.
constexpr std::pair<std::string_view, platform::PointerAction> kActions[] = {
    {"down", platform::PointerAction::Down},
    {"move", platform::PointerAction::Move},
    {"up", platform::PointerAction::Up},
};
constexpr std::string_view kEndKind = "end";
constexpr std::string_view kSetKind = "set";
constexpr std::string_view kPressKind = "press";
constexpr std::string_view kPanelKind = "panel";

// Runs of blanks count as one separator, so "12  down 3 4" gives four fields. The fields are views
// into `line` and are good only as long as its text is.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// Succeeds only when the number takes up the whole text: "12a", an empty text and "+5" (from_chars
// takes no plus sign) all give none. For floating-point types from_chars also accepts "inf" and
// "nan", which the finite check turns away.
template <class Number>
std::optional<Number> ParseWhole(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if constexpr (std::is_floating_point_v<Number>) {
    if (!std::isfinite(value)) return std::nullopt;
  }
  return value;
}

// Without a precision, to_chars writes the fewest digits that read back as exactly the same value,
// whatever the locale. A float 0.1 becomes "0.1", and a replay gets the very number that was
// recorded.
template <class Number>
std::string Shortest(Number value) {
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  (void)error;  // 64 characters hold any float or double
  return std::string(buffer.data(), end);
}

// Builds one Replay line by line. Header and Line return no value on success and an error
// otherwise. The caller sets the line number before each call, for the messages, and calls Take
// once at the end.
class Parser {
 public:
  explicit Parser(std::string_view fileName) : _fileName(fileName) {}

  std::optional<ReplayError> Header(std::string_view line) {
    const auto fields = SplitFields(line);
    constexpr const char* kExpected = "expected the header 'curvekick-replay 1 WIDTHxHEIGHT FRAME_SECONDS'";
    if (fields.size() != 4 || fields[0] != ReplayFile::kFormatName) return Fail(kExpected);
    const auto version = ParseWhole<int>(fields[1]);
    if (!version) return Fail(kExpected);
    // Checked before the size and the frame time, so a four-field header of another version is
    // reported as such and not as a malformed size.
    if (*version != Replay::kVersion) {
      return Fail("version " + std::string(fields[1]) + " is not supported (this build reads version " +
                  std::to_string(Replay::kVersion) + ")");
    }
    // Splits at the first 'x': "640x480" gives 640 and 480. A second 'x' stays in the height's
    // text and makes its parse fail.
    const size_t x = fields[2].find('x');
    const auto width = x == std::string_view::npos ? std::nullopt : ParseWhole<int>(fields[2].substr(0, x));
    const auto height = x == std::string_view::npos ? std::nullopt : ParseWhole<int>(fields[2].substr(x + 1));
    if (!width || !height || *width < 1 || *height < 1 || *width > AppOptions::kMaxWindowSide ||
        *height > AppOptions::kMaxWindowSide) {
      return Fail("invalid picture size '" + std::string(fields[2]) +
                  "': expected WIDTHxHEIGHT, each from 1 to " + std::to_string(AppOptions::kMaxWindowSide));
    }
    const auto seconds = ParseWhole<double>(fields[3]);
    // The parse already refused values that aren't finite, so these two comparisons cover the
    // range. Zero is excluded; the upper limit itself is allowed.
    if (!seconds || *seconds <= 0.0 || *seconds > Replay::kMaxFrameSeconds) {
      return Fail("invalid frame time '" + std::string(fields[3]) + "': expected seconds above 0, at most 1");
    }
    _replay.picture = {*width, *height};
    _replay.frameSeconds = *seconds;
    return std::nullopt;
  }

  // Checks what is common to all kinds first (end not yet reached, a frame number that is valid
  // and in order), then branches on the kind. Each branch stores its entry and moves _lastFrame
  // only after its own fields have passed.
  std::optional<ReplayError> Line(std::string_view line) {
    const auto fields = SplitFields(line);
    if (_replay.endFrame) return Fail("nothing may follow the end line");
    if (fields.size() < 2) return Fail("expected 'FRAME down|move|up X Y' or 'FRAME end'");
    const auto frame = ParseWhole<long>(fields[0]);
    if (!frame || *frame < 1)
      return Fail("invalid frame number '" + std::string(fields[0]) + "': frames start at 1");
    // Equal numbers pass, since a frame can hold several entries. One counter serves all kinds,
    // which leaves each of the three lists sorted by frame; PointerFeed's cursors and
    // Replay::FrameCount depend on that.
    if (*frame < _lastFrame) {
      return Fail("frame " + std::to_string(*frame) + " comes after frame " + std::to_string(_lastFrame) +
                  ": frame numbers must not decrease");
    }
    // The end may name the same frame as the last entry: "120 up 5 5" followed by "120 end" is a
    // run of 120 frames.
    if (fields[1] == kEndKind) {
      if (fields.size() != 2) return Fail("the end line is 'FRAME end'");
      _replay.endFrame = *frame;
      _lastFrame = *frame;
      return std::nullopt;
    }
    if (fields[1] == kSetKind || fields[1] == kPressKind) return PanelInput(*frame, fields);
    if (fields[1] == kPanelKind) {
      if (fields.size() != 3 || (fields[2] != "show" && fields[2] != "hide")) {
        return Fail("expected 'FRAME panel show' or 'FRAME panel hide'");
      }
      _replay.panelViews.push_back({*frame, fields[2] == "show"});
      _lastFrame = *frame;
      return std::nullopt;
    }
    std::optional<platform::PointerAction> action;
    for (const auto& [name, known] : kActions) {
      if (fields[1] == name) action = known;
    }
    if (!action) {
      return Fail("unknown event kind '" + std::string(fields[1]) +
                  "': expected down, move, up, set, press, panel or end");
    }
    if (fields.size() != 4) return Fail("expected 'FRAME " + std::string(fields[1]) + " X Y'");
    const auto x = ParseWhole<float>(fields[2]);
    const auto y = ParseWhole<float>(fields[3]);
    if (!x || !y) {
      return Fail("invalid position '" + std::string(fields[2]) + " " + std::string(fields[3]) +
                  "': expected two finite numbers");
    }
    _replay.events.push_back({*frame, *action, {*x, *y}});
    _lastFrame = *frame;
    return std::nullopt;
  }

  // Handles both "set" and "press"; Line has already checked the frame number and passes no other
  // kind. A press has no value field, so input.value keeps its default.
  std::optional<ReplayError> PanelInput(long frame, const std::vector<std::string_view>& fields) {
    platform::DebugInput input;
    if (fields[1] == kPressKind) {
      if (fields.size() != 3) return Fail("expected 'FRAME press NAME'");
      input.kind = platform::DebugInput::Kind::Press;
    } else {
      if (fields.size() != 4) return Fail("expected 'FRAME set NAME VALUE'");
      const auto value = ParseWhole<int>(fields[3]);
      if (!value) return Fail("invalid value '" + std::string(fields[3]) + "': expected a whole number");
      input.kind = platform::DebugInput::Kind::Set;
      input.value = *value;
    }
    // Copied into a string because the fields only view the file's text, which the replay may
    // outlive. A name is a single field, so it can't contain blanks.
    input.name = std::string(fields[2]);
    _replay.panelInputs.push_back({frame, std::move(input)});
    _lastFrame = frame;
    return std::nullopt;
  }

  void SetLine(size_t number) { _lineNumber = number; }
  ReplayError Fail(const std::string& reason) const {
    return {"replay file " + std::string(_fileName) + ", line " + std::to_string(_lineNumber) + ": " +
            reason};
  }
  Replay Take() { return std::move(_replay); }

 private:
  // A view, not a copy: the name passed in must outlive the parser.
  std::string_view _fileName;
  size_t _lineNumber = 0;
  // Starts at the lowest valid frame, so the first entry may have any frame number from 1 up.
  long _lastFrame = 1;
  Replay _replay;
};

bool Skipped(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#';
}

}  // namespace

// An explicit end wins, and it can lie well after the last entry. Without one, the latest entry
// decides: events up to frame 120 and a panel input at 130 give 130, and a replay with no entries
// gives 0. Taking back() is enough only because each list is sorted by frame.
long Replay::FrameCount() const {
  if (endFrame) return *endFrame;
  const long lastEvent = events.empty() ? 0 : events.back().frame;
  const long lastInput = panelInputs.empty() ? 0 : panelInputs.back().frame;
  const long lastView = panelViews.empty() ? 0 : panelViews.back().frame;
  return std::max({lastEvent, lastInput, lastView});
}

std::variant<Replay, ReplayError> ReplayFile::Read(const std::filesystem::path& path) {
  std::string reason;
  const auto text = platform::ReadFileContents(path, reason);
  if (!text)
    return ReplayError{"replay file " + path.string() + ": cannot be opened for reading (" + reason + ")"};
  return Parse(*text, path.string());
}

// Expects the header as the first line that is neither blank nor a comment. Skipped lines still
// count, so the number in an error message is the one a text editor shows.
std::variant<Replay, ReplayError> ReplayFile::Parse(std::string_view text, std::string_view fileName) {
  Parser parser(fileName);
  bool headerSeen = false;
  size_t lineNumber = 0;
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    // A last line without a newline is still parsed; the empty rest then ends the loop.
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    // Accepts files with CRLF line ends. Left in place, the '\r' would stick to the last field and
    // make its number or word invalid.
    if (line.ends_with('\r')) line.remove_suffix(1);
    parser.SetLine(++lineNumber);
    if (Skipped(line)) continue;
    auto error = headerSeen ? parser.Line(line) : parser.Header(line);
    if (error) return *error;
    headerSeen = true;
  }
  if (!headerSeen) {
    return ReplayError{"replay file " + std::string(fileName) +
                       ": no header line (expected 'curvekick-replay 1 WIDTHxHEIGHT FRAME_SECONDS')"};
  }
  return parser.Take();
}

std::string_view ReplayFile::ActionName(platform::PointerAction action) {
  for (const auto& [name, known] : kActions) {
    if (known == action) return name;
  }
  // Reached only for an action missing from the table, so the line stays one that Parse can read.
  return "move";
}

std::string ReplayFile::HeaderLine(const Replay& replay) {
  return std::string(kFormatName) + " " + std::to_string(Replay::kVersion) + " " +
         std::to_string(replay.picture.width) + "x" + std::to_string(replay.picture.height) + " " +
         Shortest(replay.frameSeconds);
}

std::string ReplayFile::EventLine(const ReplayEvent& event) {
  return std::to_string(event.frame) + " " + std::string(ActionName(event.action)) + " " +
         Shortest(event.position.x) + " " + Shortest(event.position.y);
}

// The name is written as it is. One with a blank in it would split into extra fields and be
// refused when the file is read back.
std::string ReplayFile::PanelInputLine(const ReplayPanelInput& input) {
  if (input.input.kind == platform::DebugInput::Kind::Press) {
    return std::to_string(input.frame) + " " + std::string(kPressKind) + " " + input.input.name;
  }
  return std::to_string(input.frame) + " " + std::string(kSetKind) + " " + input.input.name + " " +
         std::to_string(input.input.value);
}

std::string ReplayFile::PanelViewLine(const ReplayPanelView& view) {
  return std::to_string(view.frame) + " " + std::string(kPanelKind) + (view.shown ? " show" : " hide");
}

std::string ReplayFile::EndLine(long frames) {
  return std::to_string(frames) + " " + std::string(kEndKind);
}

std::string ReplayFile::Format(const Replay& replay) {
  // Frame by frame: a frame's pointer events, then the panel shown or hidden, then its inputs.
  std::vector<std::pair<long, std::string>> lines;
  for (const ReplayEvent& event : replay.events) lines.emplace_back(event.frame, EventLine(event));
  for (const ReplayPanelView& view : replay.panelViews) lines.emplace_back(view.frame, PanelViewLine(view));
  for (const ReplayPanelInput& input : replay.panelInputs)
    lines.emplace_back(input.frame, PanelInputLine(input));
  // The sort must be stable because it compares frames alone. A down and an up in frame 7 have
  // equal keys, and an unstable sort could swap them or break the order the lists were added in.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text = HeaderLine(replay) + "\n";
  for (const auto& [frame, line] : lines) text += line + "\n";
  // Goes last whatever its frame number, as Parser::Line accepts nothing after it.
  if (replay.endFrame) text += EndLine(*replay.endFrame) + "\n";
  return text;
}

// Returns false only when the file can't be created. If creating works but writing the header
// fails, the result is still true; the failure is kept in _failed and comes out in Finish.
bool ReplayRecorder::Open(const std::filesystem::path& path, WindowSize picture, double frameSeconds,
                          std::string& error) {
  _path = path;
  _picture = picture;
  _failed = false;
  _file.open(path, std::ios::binary | std::ios::trunc);
  if (!_file) {
    error = "record file " + path.string() + ": cannot be created";
    return false;
  }
  Replay header;
  header.picture = picture;
  header.frameSeconds = frameSeconds;
  // Flushed here and after each later write, so that a recording of a run that crashes still has
  // the lines up to that point. Such a file has no end line, and FrameCount then goes by its last
  // entry.
  _file << ReplayFile::HeaderLine(header) << '\n' << std::flush;
  _failed = !_file;
  return true;
}

// Does nothing while no file is open. Frame numbers aren't checked here: the caller must write
// them in non-decreasing order over all three overloads, or Parse will refuse the file.
void ReplayRecorder::Write(const ReplayEvent& event) {
  if (!_file.is_open()) return;
  _file << ReplayFile::EventLine(event) << '\n' << std::flush;
  // Remembered rather than reported, so that a full disk doesn't interrupt the game; Finish gives
  // the error at the end.
  if (!_file) _failed = true;
}

void ReplayRecorder::Write(const ReplayPanelInput& input) {
  if (!_file.is_open()) return;
  _file << ReplayFile::PanelInputLine(input) << '\n' << std::flush;
  if (!_file) _failed = true;
}

void ReplayRecorder::Write(const ReplayPanelView& view) {
  if (!_file.is_open()) return;
  _file << ReplayFile::PanelViewLine(view) << '\n' << std::flush;
  if (!_file) _failed = true;
}

// Parse skips such a line, so it may be written at any point after Open, even between entries of
// one frame. `text` must hold no line break, since only its first line gets the '#'.
void ReplayRecorder::WriteComment(std::string_view text) {
  if (!_file.is_open()) return;
  _file << "# " << text << '\n' << std::flush;
  if (!_file) _failed = true;
}

// Returns true with nothing written when no file is open, so it can be called whether or not a
// recording was started.
bool ReplayRecorder::Finish(long frames, std::string& error) {
  if (!_file.is_open()) return true;
  _file << ReplayFile::EndLine(frames) << '\n';
  // Closing writes out what is still buffered, including the end line, and sets the stream's fail
  // state if that goes wrong. The check therefore has to come after it.
  _file.close();
  if (_failed || _file.fail()) {
    error = "record file " + _path.string() + ": writing failed, the recording is incomplete";
    return false;
  }
  return true;
}

}  // namespace curvekick
