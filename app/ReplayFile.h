// Pointer events of one run, kept in a small text file so that the run can be played again: for bug
// reports, screenshots and tests.
//
//   curvekick-replay 1 540x960 0.016666666666666666
//   # a comment; blank lines are skipped too
//   31 down 270 212.5
//   32 move 270 230
//   40 up 268 480
//   300 end
//
//   120 set TargetLevelNo 25
//   121 press LoadLevel
//
// The first line is the header: the format name, the version (1), the picture size the positions
// are measured in (WIDTHxHEIGHT) and the fixed frame time of the replay in seconds. Each further line
// is one event: the frame number (the first frame of a run is 1; the event reaches the input step of
// that frame), the kind (down, move or up) and the position in the header's picture, in pixels from
// the bottom-left corner, y up. Frame numbers never decrease.
//
// The debug options panel's inputs are events too: "set NAME VALUE" gives a panel property a whole
// number, "press NAME" presses a panel action (names are single words). They reach the panel at the
// input step of their frame, after the frame's pointer events, as the panel's own widgets do.
// "panel show" and "panel hide" show and hide the panel in a window (F1; nothing headless). A file
// without these lines reads as before. An "end" line closes a recording with
// the number of frames the run had; a file cut short (a crashed run) has none and ends with its last
// event's frame.
//
// A replay scales the positions from the header's picture to the picture it plays on, so a window of
// another size (or a high-DPI one) still hits the same places. Numbers are written in the shortest
// form that reads back to the same value.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/AppOptions.h"
#include "platform/core/Math.h"
#include "platform/debugui/DebugPanel.h"
#include "platform/input/PointerInput.h"

namespace curvekick {

struct ReplayEvent {
  long frame = 1;
  platform::PointerAction action = platform::PointerAction::Down;
  platform::Vec2 position{0.0f};
  bool operator==(const ReplayEvent&) const = default;
};

// A use of the debug options panel, at a frame.
struct ReplayPanelInput {
  long frame = 1;
  platform::DebugInput input;
  bool operator==(const ReplayPanelInput&) const = default;
};

// The debug options panel shown or hidden in the window, at a frame.
struct ReplayPanelView {
  long frame = 1;
  bool shown = true;
  bool operator==(const ReplayPanelView&) const = default;
};

struct Replay {
  static constexpr int kVersion = 1;
  static constexpr double kMaxFrameSeconds = 1.0;

  WindowSize picture{540, 960};
  double frameSeconds = 1.0 / 60;
  std::vector<ReplayEvent> events;
  std::vector<ReplayPanelInput> panelInputs;
  std::vector<ReplayPanelView> panelViews;
  std::optional<long> endFrame;  // frames the recorded run had

  // The number of frames a replay runs: the end line's, else the last event's frame (0 when empty).
  long FrameCount() const;
};

struct ReplayError {
  std::string message;  // names the file and, for a bad line, the line number
};

class ReplayFile {
 public:
  static constexpr std::string_view kFormatName = "curvekick-replay";

  static std::variant<Replay, ReplayError> Read(const std::filesystem::path& path);
  // `fileName` only names the source in error messages.
  static std::variant<Replay, ReplayError> Parse(std::string_view text, std::string_view fileName);

  static std::string HeaderLine(const Replay& replay);
  static std::string EventLine(const ReplayEvent& event);
  static std::string PanelInputLine(const ReplayPanelInput& input);
  static std::string PanelViewLine(const ReplayPanelView& view);
  static std::string EndLine(long frames);
  // The whole file for `replay`.
  static std::string Format(const Replay& replay);

  static std::string_view ActionName(platform::PointerAction action);
};

// Writes a recording as the run goes: the header at Open, each event at once (flushed, so that the
// events up to a crash are kept), and the end line at Finish.
class ReplayRecorder {
 public:
  // False with a message naming the file when it cannot be created.
  bool Open(const std::filesystem::path& path, WindowSize picture, double frameSeconds, std::string& error);
  bool IsOpen() const { return _file.is_open(); }
  WindowSize Picture() const { return _picture; }
  // `position` is already measured in the header's picture.
  void Write(const ReplayEvent& event);
  void Write(const ReplayPanelInput& input);
  void Write(const ReplayPanelView& view);
  // A "# ..." line for the reader of the file (a replay skips it).
  void WriteComment(std::string_view text);
  // Writes the end line and closes; false when any write failed (the disk filled up, say).
  bool Finish(long frames, std::string& error);

 private:
  std::filesystem::path _path;
  std::ofstream _file;
  WindowSize _picture;
  bool _failed = false;
};

}  // namespace curvekick
