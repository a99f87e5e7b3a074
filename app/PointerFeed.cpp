/*
 * Feeds pointer events to PointerInput from either the window or a replay, with both paths meeting
 * in Feed, which also counts and records them. The main work is in BeginFrame, which walks the
 * replay's three lists with one cursor each and hands out the entries of the frame about to run.
 * The cursors only move forward, so the lists must be sorted by frame and BeginFrame called with
 * rising numbers.
 */
#include "app/PointerFeed.h"

#include <utility>

#include "platform/scene3d/Screen.h"

namespace curvekick {
namespace {

// From a picture of size `from` to one of size `to`: both span the same view of the game.
platform::Vec2 Rescale(platform::Vec2 position, WindowSize from, WindowSize to) {
  // Each axis scales on its own: x = 540 in a picture 1080 wide becomes 360 in one 720 wide. Both
  // sides of `from` must be above zero.
  return {position.x * static_cast<float>(to.width) / static_cast<float>(from.width),
          position.y * static_cast<float>(to.height) / static_cast<float>(from.height)};
}

WindowSize CurrentScreen() {
  return {platform::Screen::Width(), platform::Screen::Height()};
}

platform::PointerAction ActionOf(platform::WindowTouch::Phase phase) {
  switch (phase) {
    case platform::WindowTouch::Phase::Down:
      return platform::PointerAction::Down;
    case platform::WindowTouch::Phase::Move:
      return platform::PointerAction::Move;
    case platform::WindowTouch::Phase::Up:
      break;
  }
  return platform::PointerAction::Up;
}

}  // namespace

// All three cursors go back to the start, as they index the lists of the replay being replaced.
void PointerFeed::SetReplay(Replay replay) {
  _replay = std::move(replay);
  _nextReplayEvent = 0;
  _nextPanelInput = 0;
  _nextPanelView = 0;
}

void PointerFeed::BeginFrame(long frame) {
  _frame = frame;
  if (!_replay) return;
  const auto& events = _replay->events;
  // Events of frames already gone (a replay started late) are skipped, not rushed in.
  while (_nextReplayEvent < events.size() && events[_nextReplayEvent].frame < frame) ++_nextReplayEvent;
  while (_nextReplayEvent < events.size() && events[_nextReplayEvent].frame == frame) {
    const ReplayEvent& event = events[_nextReplayEvent++];
    Feed(event.action, Rescale(event.position, _replay->picture, CurrentScreen()));
  }
  const auto& views = _replay->panelViews;
  while (_nextPanelView < views.size() && views[_nextPanelView].frame < frame) ++_nextPanelView;
  // The panel is shown or hidden before this frame's inputs are requested, the order
  // ReplayFile::Format writes them in. OnPanelShown puts the change into a recording made during
  // the replay.
  while (_nextPanelView < views.size() && views[_nextPanelView].frame == frame) {
    const bool shown = views[_nextPanelView++].shown;
    if (_panelViewHandler) _panelViewHandler(shown);
    OnPanelShown(shown);
  }
  const auto& inputs = _replay->panelInputs;
  while (_nextPanelInput < inputs.size() && inputs[_nextPanelInput].frame < frame) ++_nextPanelInput;
  while (_nextPanelInput < inputs.size() && inputs[_nextPanelInput].frame == frame) {
    platform::DebugPanel::Request(inputs[_nextPanelInput++].input);
  }
}

void PointerFeed::OnPanelShown(bool shown) {
  if (_recorder && _recorder->IsOpen()) _recorder->Write(ReplayPanelView{_frame, shown});
}

void PointerFeed::OnPanelInput(const platform::DebugInput& input) {
  if (_recorder && _recorder->IsOpen()) _recorder->Write(ReplayPanelInput{_frame, input});
}

void PointerFeed::OnWindowTouch(const platform::WindowTouch& touch) {
  // Returning before Feed keeps the touch out of the game, the count and the recording alike.
  if (_replay) return;
  Feed(ActionOf(touch.phase), touch.position);
}

void PointerFeed::Feed(platform::PointerAction action, platform::Vec2 screenPosition) {
  // The window has one pointer, the left button: it is touch 0, as on a phone.
  platform::PointerInput::Inject(action, 0, screenPosition);
  ++_eventsFed;
  if (_recorder && _recorder->IsOpen()) {
    // Positions are stored at the size given in the record's header, so they stay consistent even
    // if the screen size changes during the run.
    _recorder->Write({_frame, action, Rescale(screenPosition, CurrentScreen(), _recorder->Picture())});
  }
}

}  // namespace curvekick
