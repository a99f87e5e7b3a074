// The window's touches through the host into the pointer feed and a recording, in an offscreen GL
// context (skipped when none can be had).
#include "app/WindowHost.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/scene3d/Screen.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempDir.h"

using curvekick::PointerFeed;
using curvekick::Replay;
using curvekick::ReplayEvent;
using curvekick::ReplayFile;
using curvekick::ReplayRecorder;
using curvekick::WindowHost;
using platform::PointerAction;

namespace {

// Builds a left-button press or release, chosen by type, in window coordinates with y growing
// downwards.
SDL_Event MouseButton(Uint32 type, int x, int y) {
  // Zero-initialised so that the fields not set here have a known value.
  SDL_Event event{};
  event.type = type;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.x = x;
  event.button.y = y;
  return event;
}

// Motion carries no button state here, so whether it counts as a drag depends on the button events
// handled before it.
SDL_Event MouseMotion(int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  return event;
}

class WindowHostTest : public ck::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    platform::Screen::Reset();
    // The last argument 0 keeps a video driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
  }
  void TearDown() override {
    // The window closes before the screen and the engine are torn down.
    host.reset();
    platform::Screen::Reset();
    EngineFixture::TearDown();
  }

  // Declared before host so that it is destroyed after it, because the host is opened with this
  // feed.
  PointerFeed feed;
  std::unique_ptr<WindowHost> host;
};

}  // namespace

TEST_F(WindowHostTest, RecordsWhatTheWindowFeedsInWithTheFrameItReaches) {
  platform::WindowOptions options;
  options.hidden = true;
  platform::WindowOpenError error;
  host = WindowHost::Open(options, feed, error);
  // Only a missing GL context skips the test; any other failure to open falls through to the
  // assertion.
  if (!host && error.noContext) GTEST_SKIP() << "no GL context can be had here: " << error.message;
  ASSERT_TRUE(host) << error.message;
  const auto& picture = host->Window().Picture();
  // The expected positions are worked out for a 540x960 picture, where window and picture units
  // agree.
  if (picture.width != 540 || picture.height != 960)
    GTEST_SKIP() << "the picture is not 540x960 on this display";

  ck::test::TempDir dir;
  ReplayRecorder recorder;
  std::string message;
  ASSERT_TRUE(recorder.Open(dir / "window.replay", {540, 960}, 1.0 / 60, message)) << message;
  feed.SetRecorder(&recorder);
  feed.BeginFrame(3);
  // The recorded y is counted from the bottom: 960 - 900 = 60. In the same way 700 becomes 260 and
  // 600 becomes 360.
  host->Window().HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 900));  // window y grows downwards
  host->Window().HandleEvent(MouseMotion(110, 700));
  // The release comes after this call, so it is recorded in frame 4 while the press and the drag
  // stay in frame 3.
  feed.BeginFrame(4);
  host->Window().HandleEvent(MouseButton(SDL_MOUSEBUTTONUP, 120, 600));
  host->Window().HandleEvent(MouseMotion(130, 500));  // a move with the button up is no touch
  ASSERT_TRUE(recorder.Finish(4, message)) << message;
  // No engine step runs in this test, so the touches are still queued. Three are pending, since
  // the last motion was dropped.
  EXPECT_EQ(platform::PointerInput::PendingCount(), 3u) << "the touches reach the game too";

  auto read = ReplayFile::Read(dir / "window.replay");
  ASSERT_TRUE(std::holds_alternative<Replay>(read)) << std::get<curvekick::ReplayError>(read).message;
  const std::vector<ReplayEvent> expected = {{3, PointerAction::Down, {100.0f, 60.0f}},
                                             {3, PointerAction::Move, {110.0f, 260.0f}},
                                             {4, PointerAction::Up, {120.0f, 360.0f}}};
  EXPECT_EQ(std::get<Replay>(read).events, expected);
}
