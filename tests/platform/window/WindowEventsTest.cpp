// The window's events as the game sees them: the mouse as one touch in Screen coordinates, the
// letterbox after a resize, pause on minimise and hide, focus, and close. Runs on a hidden window in
// the offscreen driver, feeding SDL events through the window's own handler.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene3d/Screen.h"
#include "platform/window/Window.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

// Keeps the notifications in the order they arrive, so a test can check both the order and that
// none came twice.
class LifecycleProbe : public Component {
 public:
  std::vector<std::string> seen;

 protected:
  void OnApplicationPause(bool paused) override { seen.push_back(paused ? "pause" : "resume"); }
  void OnApplicationFocus(bool focused) override { seen.push_back(focused ? "focus" : "blur"); }
};

// The fields not set here, the window id among them, stay zero, so the tests need the handler to
// accept such events.
SDL_Event WindowEvent(Uint8 which) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = which;
  return event;
}

SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event event{};
  event.type = type;
  event.button.button = button;
  event.button.x = x;
  event.button.y = y;
  return event;
}

SDL_Event MouseMotion(int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  return event;
}

// Each test feeds events to HandleEvent and reads the touches that the window sent out in answer,
// collected in order in touches.
class WindowEventsTest : public ck::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Screen::Reset();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowOptions options;
    options.hidden = true;
    WindowOpenError error;
    window = Window::Open(options, error);
    if (!window && error.noContext) GTEST_SKIP() << "no GL context can be had here: " << error.message;
    ASSERT_TRUE(window) << error.message;
    // Subscribed only once the window is known to exist; a skipped or failed SetUp leaves the
    // subscription empty.
    touchSubscription =
        window->Touches().SubscribeScoped([this](const WindowTouch& touch) { touches.push_back(touch); });
  }
  void TearDown() override {
    // The subscription is to the window's own signal and its callback uses this fixture, so it is
    // let go before the window is destroyed.
    touchSubscription.Release();
    window.reset();
    Screen::Reset();
    // The F3 test changes the global settings, which would otherwise carry over to later tests in
    // the same process.
    RenderSettings::Reset();
    EngineFixture::TearDown();
  }

  std::unique_ptr<Window> window;
  std::vector<WindowTouch> touches;
  Subscription touchSubscription;
};

TEST_F(WindowEventsTest, MousePressDragReleaseIsOneTouchWithYUp) {
  EXPECT_EQ(Screen::Width(), 540);
  EXPECT_EQ(Screen::Height(), 960);
  window->HandleEvent(MouseMotion(10, 10));  // no button held: no touch
  window->HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 900));
  window->HandleEvent(MouseMotion(120, 800));
  // A right press in the middle of the drag must neither start a second touch nor end the first,
  // hence three touches in all.
  window->HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 300, 300, SDL_BUTTON_RIGHT));
  window->HandleEvent(MouseButton(SDL_MOUSEBUTTONUP, 140, 700));
  window->HandleEvent(MouseMotion(150, 600));  // released: no touch

  ASSERT_EQ(touches.size(), 3u);
  EXPECT_EQ(touches[0].phase, WindowTouch::Phase::Down);
  EXPECT_EQ(touches[1].phase, WindowTouch::Phase::Move);
  EXPECT_EQ(touches[2].phase, WindowTouch::Phase::Up);
  // Window y runs down and Screen y runs up: 960 - 900 = 60, and likewise 800 gives 160 and 700
  // gives 260.
  EXPECT_EQ(touches[0].position, (Vec2{100.0f, 60.0f})) << "window y 900 from the top is 60 from the bottom";
  EXPECT_EQ(touches[1].position, (Vec2{120.0f, 160.0f}));
  EXPECT_EQ(touches[2].position, (Vec2{140.0f, 260.0f}));
}

TEST_F(WindowEventsTest, AfterAWideResizeThePictureIsCentredAndBarsTakeNoTouch) {
  SDL_Window* sdl = SDL_GL_GetCurrentWindow();
  ASSERT_NE(sdl, nullptr);
  SDL_SetWindowSize(sdl, 1000, 960);
  window->HandleEvent(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED));
  int w = 0, h = 0;
  // The size is read back because a driver may ignore the request, and the numbers below hold only
  // for a width of 1000.
  SDL_GL_GetDrawableSize(sdl, &w, &h);
  if (w != 1000) GTEST_SKIP() << "this video driver does not resize windows";

  // At full height 960 the picture keeps its width of 540, and the 460 pixels left over are split
  // into bars of 230.
  EXPECT_EQ(window->Picture(), (PixelRect{230, 0, 540, 960}));
  EXPECT_EQ(Screen::Width(), 540);
  EXPECT_EQ(Screen::Height(), 960);
  window->HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 480));  // on the left bar
  // The release is fed too: without a touch begun on the bar it must not produce an Up.
  window->HandleEvent(MouseButton(SDL_MOUSEBUTTONUP, 100, 480));
  EXPECT_TRUE(touches.empty());
  window->HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 500, 480));
  ASSERT_EQ(touches.size(), 1u);
  // The left bar is taken off first, 500 - 230 = 270, and y is turned over, 960 - 480 = 480.
  EXPECT_EQ(touches[0].position, (Vec2{270.0f, 480.0f}));
}

TEST_F(WindowEventsTest, MinimiseAndHidePauseOnceFocusIsFocusAndCloseEndsTheLoop) {
  auto& probe = GameObject::Create("Probe").AddComponent<LifecycleProbe>();
  window->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  window->HandleEvent(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
  // Pausing is a state, not a count: a second reason to pause sends nothing, and one restore is
  // enough to resume.
  window->HandleEvent(WindowEvent(SDL_WINDOWEVENT_HIDDEN));  // already paused
  Step();
  EXPECT_TRUE(window->IsPaused());
  window->HandleEvent(WindowEvent(SDL_WINDOWEVENT_RESTORED));
  window->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  Step();
  // Focus and pause are reported apart, each in the order its event came in.
  EXPECT_EQ(probe.seen, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));

  EXPECT_TRUE(window->PumpEvents());
  // Closing does not destroy the window here; it makes the next PumpEvents return false, which
  // ends the loop.
  window->HandleEvent(WindowEvent(SDL_WINDOWEVENT_CLOSE));
  EXPECT_FALSE(window->PumpEvents());
}

TEST_F(WindowEventsTest, PausingWhileTouchingLiftsTheFinger) {
  window->HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 100));
  window->HandleEvent(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
  // The pause has already ended the touch, so the real release that follows must add nothing. A
  // third entry would mean the finger was lifted twice.
  window->HandleEvent(MouseButton(SDL_MOUSEBUTTONUP, 100, 100));
  ASSERT_EQ(touches.size(), 2u);
  EXPECT_EQ(touches[1].phase, WindowTouch::Phase::Up);
}

TEST_F(WindowEventsTest, F3TogglesTheStatsOverlay) {
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_F3;
  // The same key press is sent twice with no release between; each one flips the setting, which
  // starts out off.
  window->HandleEvent(key);
  EXPECT_TRUE(RenderSettings::Current().showStats);
  window->HandleEvent(key);
  EXPECT_FALSE(RenderSettings::Current().showStats);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(WindowOpenTest, WithoutAnyGlContextItSaysSoInOneLineAndPointsToHeadless) {
  // A video driver that does not exist stands for a machine with no display and no GL at all; a
  // driver the user chose is not replaced by the offscreen one.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    GTEST_SKIP() << "video is already up in this process (windows keep it); ctest runs this test alone";
  }
  const char* previous = std::getenv("SDL_VIDEODRIVER");
  // Copied because setenv may invalidate the pointer that getenv returned. Unset and empty both
  // become an empty string and are both put back as unset.
  const std::string saved = previous ? previous : "";
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  WindowOpenError error;
  auto window = Window::Open(WindowOptions{}, error);
  // The variable is restored right after the attempt, before any check, so later tests in the
  // process see the driver they expect.
  if (saved.empty()) {
    unsetenv("SDL_VIDEODRIVER");
  } else {
    setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  }
  EXPECT_EQ(window, nullptr);
  EXPECT_TRUE(error.noContext);
  // The message is meant to be shown as a single line, so a line break anywhere in it fails the
  // test.
  EXPECT_EQ(error.message.find('\n'), std::string::npos);
  EXPECT_NE(error.message.find("--headless"), std::string::npos) << error.message;
}

}  // namespace
}  // namespace platform
