// The panel drawn over a real (hidden, offscreen) window: F1 shows it, its buttons and steppers act
// through the model one frame later, and a press on it never reaches the game.
#include "platform/debugui/DebugPanelView.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/debugui/DebugPanel.h"
#include "platform/render/GlRenderer.h"
#include "platform/scene3d/Screen.h"
#include "platform/window/Window.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

SDL_Event Key(SDL_Keycode key) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = key;
  return event;
}

SDL_Event Mouse(Uint32 type, Vec2 at) {
  SDL_Event event{};
  event.type = type;
  if (type == SDL_MOUSEMOTION) {
    event.motion.x = static_cast<Sint32>(at.x);
    event.motion.y = static_cast<Sint32>(at.y);
  } else {
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = static_cast<Sint32>(at.x);
    event.button.y = static_cast<Sint32>(at.y);
  }
  return event;
}

class DebugPanelViewTest : public ck::test::EngineFixture {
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
    std::string viewError;
    view = DebugPanelView::Create(*window, viewError);
    ASSERT_TRUE(view) << viewError;
    DebugOptionsContainer page;
    page.name = "TestPage";
    page.properties.push_back(
        {"Numbers", "Amount", 10, [this] { return amount; }, [this](int v) { amount = v; }});
    page.actions.push_back({"Buttons", "Go", [this] { ++presses; }});
    kept = DebugPanel::Register(std::move(page));
    touches = window->Touches().SubscribeScoped([this](const WindowTouch&) { ++gameTouches; });
  }
  void TearDown() override {
    view.reset();
    window.reset();
    Screen::Reset();
    EngineFixture::TearDown();
  }

  // A click as the window delivers it: the pointer moves there, goes down, comes up, a frame apart.
  void Click(const std::string& widget) {
    auto rect = view->WidgetRect(widget);
    ASSERT_TRUE(rect) << "no widget " << widget << " on the panel";
    const Vec2 centre{rect->x + rect->z / 2, rect->y + rect->w / 2};
    for (Uint32 type : {Uint32(SDL_MOUSEMOTION), Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
      window->HandleEvent(Mouse(type, centre));
      Step();
    }
    Step();  // the panel's ask is applied in the next frame
  }

  std::unique_ptr<Window> window;
  std::unique_ptr<DebugPanelView> view;
  DebugPanelRegistration kept;
  Subscription touches;
  int amount = 0, presses = 0, gameTouches = 0;
};

TEST_F(DebugPanelViewTest, F1ShowsThePanelWhoseButtonsAndSteppersActAndKeepThePointer) {
  EXPECT_FALSE(view->IsVisible());
  window->HandleEvent(Key(SDLK_F1));
  EXPECT_TRUE(view->IsVisible());
  Step();
  ASSERT_TRUE(view->WidgetRect("Go"));
  const Image shown = window->Renderer().ReadPicture();
  const auto go = *view->WidgetRect("Go");
  const Color pixel = shown.At(static_cast<int>(go.x + go.z / 2), static_cast<int>(go.y + go.w / 2));
  EXPECT_GT(pixel.b, pixel.r) << "a button of the panel is drawn over the picture";

  Click("Go");
  EXPECT_EQ(presses, 1);
  Click("Amount/+");
  EXPECT_EQ(amount, 10) << "the stepper moves by the property's step";
  Click("Amount/-");
  Click("Amount/-");
  EXPECT_EQ(amount, -10);
  EXPECT_EQ(gameTouches, 0) << "presses on the panel are not touches of the game";

  window->HandleEvent(Key(SDLK_F1));
  EXPECT_FALSE(view->IsVisible());
  EXPECT_FALSE(view->WidgetRect("Go"));
  // Hidden, a press at the same place is the game's again.
  window->HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, {go.x + 2, go.y + 2}));
  window->HandleEvent(Mouse(SDL_MOUSEBUTTONUP, {go.x + 2, go.y + 2}));
  Step(2);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(gameTouches, 2);
}

}  // namespace
}  // namespace platform
