// Where the game's pointer input comes from in a run: the window's touches, or a replay. Either way
// every event goes into PointerInput (the same path a test's injection takes) and, when a recording
// runs, into the record file with the number of the frame it reaches.
//
// Frame numbers: BeginFrame(n) is called just before frame n runs (the first frame is 1); events
// arriving after it (the window pumps its events then) belong to frame n. During a replay the
// window's own touches are dropped, so that nothing but the recording steers the run. A replay's
// debug panel inputs are asked of the panel at BeginFrame and take effect in that frame's input step.
#pragma once

#include <functional>
#include <optional>

#include "app/ReplayFile.h"
#include "platform/window/Window.h"

namespace curvekick {

class PointerFeed {
 public:
  // Replays `replay` from frame 1 (scaled to the current screen as each frame begins).
  void SetReplay(Replay replay);
  bool IsReplaying() const { return _replay.has_value(); }
  const Replay* CurrentReplay() const { return _replay ? &*_replay : nullptr; }
  // Records into `recorder` (already open); it must outlive this feed's use.
  void SetRecorder(ReplayRecorder* recorder) { _recorder = recorder; }

  void BeginFrame(long frame);
  // A touch of the window, in screen pixels.
  void OnWindowTouch(const platform::WindowTouch& touch);
  // A use of the debug options panel that took effect in the current frame: recorded when recording.
  void OnPanelInput(const platform::DebugInput& input);
  // The debug panel shown or hidden in the window (F1): recorded when recording.
  void OnPanelShown(bool shown);
  // Where a replay's "panel show/hide" lines go (the window's panel; none headless).
  void SetPanelViewHandler(std::function<void(bool)> handler) { _panelViewHandler = std::move(handler); }

  long EventsFed() const { return _eventsFed; }

 private:
  void Feed(platform::PointerAction action, platform::Vec2 screenPosition);

  std::optional<Replay> _replay;
  size_t _nextReplayEvent = 0;
  size_t _nextPanelInput = 0;
  size_t _nextPanelView = 0;
  std::function<void(bool)> _panelViewHandler;
  ReplayRecorder* _recorder = nullptr;
  long _frame = 1;
  long _eventsFed = 0;
};

}  // namespace curvekick
