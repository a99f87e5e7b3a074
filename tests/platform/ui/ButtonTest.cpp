/*
 * Checks which element receives a tap and whether a button turns it into a click. The fixture
 * places a button over a tap-counting catcher, so each test can see both that the button reacted
 * and whether the tap leaked to what lies beneath. Taps come from Button::Click, from
 * UiSystem::TapAt, or from raw mouse actions that wait for the next Step. The last tests load
 * scenes from JSON, where click actions are bound by name and kept apart from listeners added in
 * code.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/ComponentRegistry.h"
#include "platform/core/SceneManager.h"
#include "platform/input/PointerInput.h"
#include "platform/input/PointerTarget.h"
#include "platform/log/Log.h"
#include "platform/ui/UiSystem.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/TempDir.h"

namespace {

using platform::PointerInput;
using platform::Vec2;
using platform::ui::Button;
using platform::ui::UiSystem;

// The pointers below do not own their objects, and each SetUp sets them anew.
class ButtonTest : public ck::test::UiFixture {
 protected:
  void SetUp() override {
    // The base fixture must be ready before anything is created. The catcher is made before the
    // button so that the button, as the later sibling, lies on top.
    UiFixture::SetUp();
    canvas = &MakeCanvas(540, 960);
    catcher = &MakeCatcher(*canvas);
    // The canvas is drawn at half scale, so -400 units is 200 pixels below the screen centre at y
    // 480, giving 280.
    button = &MakeButton(*canvas, "Buy", {0, -400});  // centred at (270, 280) on screen
    // Cleared here and not just by the initialiser, because one test calls SetUp again for each of
    // its cases.
    clicks = 0;
    button->onClick.AddListener([this] { ++clicks; });
  }

  platform::ui::Canvas* canvas = nullptr;
  ck::test::TapCounter* catcher = nullptr;
  Button* button = nullptr;
  int clicks = 0;
};

TEST_F(ButtonTest, ATapOnTheButtonReachesOnlyTheButton) {
  // Click goes through pointer routing instead of calling the listeners directly, so it can fail
  // when something covers or disables the button.
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(catcher->downs, 0);

  // The same through the frame loop: raw mouse actions routed at the next input step.
  PointerInput::MouseDown({270, 280});
  // Released a few pixels from the press but still on the button, which counts as a click.
  PointerInput::MouseUp({272, 281});
  Step();
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(catcher->downs + catcher->ups, 0);

  // Beside the button the catcher takes the tap and the button does not click.
  UiSystem::TapAt({270, 700});
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(catcher->downs, 1);
  EXPECT_EQ(catcher->ups, 1);
}

TEST_F(ButtonTest, AButtonIsAboveABareFullScreenCatcherMadeAfterIt) {
  // The game's input catcher: a full-screen target outside any canvas, at order 0, enabled last.
  auto& object = platform::GameObject::Create("InputCatcher");
  auto& bare = object.AddComponent<platform::PointerTarget>();
  bare.fullScreen = true;
  auto& counter = object.AddComponent<ck::test::TapCounter>();
  // Hides the fixture's own catcher, leaving the bare target as the sole candidate beneath the
  // button.
  catcher->GetGameObject().SetActive(false);
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(counter.downs, 0);
  // Proves that the bare target does take taps away from the button. Without this, the zero count
  // above could just mean that it never works.
  UiSystem::TapAt({20, 20});
  EXPECT_EQ(counter.downs, 1);
}

TEST_F(ButtonTest, AButtonThatCannotTakeTheTapDoesNotClick) {
  // A lambda without captures converts to the plain function pointer, so each case can change the
  // button in its own way. A count of 0 means the button's image still blocks the tap, and 1 means
  // it fell through to the catcher.
  struct Case {
    const char* what;
    void (*set)(Button&);
    int catcherDowns;  // -1: the catcher is hidden too
  };
  const Case cases[] = {
      {"not interactable (still covers what is beneath)", [](Button& b) { b.SetInteractable(false); }, 0},
      {"hidden", [](Button& b) { b.GetGameObject().SetActive(false); }, 1},
      {"button component disabled, image still shown", [](Button& b) { b.SetEnabled(false); }, 0},
      {"parent hidden", [](Button& b) { b.GetTransform().Parent()->GetGameObject().SetActive(false); }, -1},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh scene, since the change made by the previous one, such as a
    // hidden parent, would otherwise carry over.
    platform::Engine::Reset();
    SetUp();
    c.set(*button);
    EXPECT_FALSE(button->Click()) << c.what;
    EXPECT_EQ(clicks, 0) << c.what;
    if (c.catcherDowns >= 0) {
      EXPECT_EQ(catcher->downs, c.catcherDowns) << c.what;
    }
  }
}

TEST_F(ButtonTest, InteractableAgainClicksAgain) {
  button->SetInteractable(false);
  EXPECT_FALSE(button->Click());
  button->SetInteractable(true);
  EXPECT_TRUE(button->Click());
  // A total of 1 shows that the refused tap was dropped and not delivered once the button became
  // interactable.
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, RemoveAllListenersDropsTheCodeListeners) {
  int other = 0;
  button->onClick.AddListener([&other] { ++other; });
  // This also drops the listener the fixture added, so clicks stays at 0 below.
  button->onClick.RemoveAllListeners();
  EXPECT_EQ(button->onClick.ListenerCount(), 0u);
  EXPECT_TRUE(button->Click()) << "the button still takes the tap";
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(other, 0);
  // Listeners added afterwards run, once per click.
  button->onClick.AddListener([&other] { ++other; });
  button->Click();
  button->Click();
  EXPECT_EQ(other, 2);
}

TEST_F(ButtonTest, PressShrinksTheButtonAndSlidingOffCancelsTheClick) {
  auto* target = button->GetComponent<platform::PointerTarget>();
  ASSERT_NE(target, nullptr);
  // A frame has to run first so that the target's rectangle holds its resting size.
  Step();
  EXPECT_FLOAT_EQ(target->rect.z, 100.0f);
  // The press is queued and takes effect in the Step after it, which is when the button shrinks.
  PointerInput::MouseDown({270, 280});
  Step();
  EXPECT_TRUE(button->IsPressed());
  EXPECT_NEAR(target->rect.z, 100.0f * button->pressedScale, 1e-3f) << "drawn and hit smaller while held";
  // The move and the release are handled in the same step, in this order, so the release happens
  // off the button and gives no click.
  PointerInput::MouseMove({270, 500});  // off the button, over the catcher
  PointerInput::MouseUp({270, 500});
  Step();
  EXPECT_FALSE(button->IsPressed());
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(catcher->downs + catcher->ups, 0) << "the press belonged to the button to its end";
  EXPECT_FLOAT_EQ(target->rect.z, 100.0f);
}

TEST_F(ButtonTest, ATapOnAnIconInsideTheButtonPressesTheButton) {
  // The icon has its own pointer target and lies over the button's centre, so the tap hits it
  // first and has to be passed up to the button.
  auto& icon = MakeRect(*button, "Icon", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {80, 80});
  icon.GetGameObject().AddComponent<platform::ui::Image>();
  // Stretched over the whole button and added last, the label is topmost. If text took pointers,
  // TargetAt would not return the icon.
  auto& label = MakeRect(*button, "Label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
  label.GetGameObject().AddComponent<platform::ui::Text>().SetText("BUY");
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(PointerInput::TargetAt({270, 280}), icon.GetComponent<platform::PointerTarget>())
      << "the icon is on top, the label lets pointers through";
  EXPECT_EQ(catcher->downs, 0);
}

TEST_F(ButtonTest, TheLaterSiblingAndTheHigherCanvasTakeThePointerFirst) {
  Button& lower = MakeButton(*canvas, "Lower", {100, 100});
  Button& upper = MakeButton(*canvas, "Upper", {150, 100});  // overlaps the right half of Lower
  int lowerClicks = 0, upperClicks = 0;
  lower.onClick.AddListener([&] { ++lowerClicks; });
  upper.onClick.AddListener([&] { ++upperClicks; });
  // This is (332, 530). Lower is centred at x 320 and Upper at x 345, each 100 pixels wide, so
  // they span 270 to 370 and 295 to 395 and both contain the tap.
  UiSystem::TapAt({270 + 62, 480 + 50});  // in both
  EXPECT_EQ(upperClicks, 1);
  EXPECT_EQ(lowerClicks, 0);

  // A canvas with a higher sort order is above, even though it was made first... or later.
  auto& overlay = platform::GameObject::Create("Overlay").AddComponent<platform::ui::Canvas>();
  overlay.sortOrder = 5;
  // Same place as Upper, so the tap below lies on both and the canvas order alone decides between
  // them.
  Button& modal = MakeButton(overlay, "Modal", {150, 100});
  canvas->sortOrder = 10;  // now the first canvas is above the overlay
  int modalClicks = 0;
  modal.onClick.AddListener([&] { ++modalClicks; });
  UiSystem::TapAt({270 + 62, 480 + 50});
  EXPECT_EQ(upperClicks, 2);
  EXPECT_EQ(modalClicks, 0);
  // Now 0 against the overlay's 5, so the same tap goes to the modal button. The new order applies
  // without rebuilding either canvas.
  canvas->sortOrder = 0;
  UiSystem::TapAt({270 + 62, 480 + 50});
  EXPECT_EQ(modalClicks, 1);
}

// A button wired to a panel operation in a scene file; code rebinding it keeps the scene's call.
class Counter : public platform::Component {
 public:
  int calls = 0;
  // Takes no arguments and returns nothing, the form in which it is registered as a button action
  // below.
  void Bump() { ++calls; }
};

TEST_F(ButtonTest, SceneFileBindsAClickAndRemoveAllListenersKeepsIt) {
  // Both registrations must come before the load, which looks up the component type and the method
  // by these names.
  platform::ComponentRegistry::Register<Counter>("Counter");
  platform::ui::ButtonActions::Register<Counter>("Bump", &Counter::Bump);
  ck::test::TempDir dir;
  // The click entry refers to the Counter by its component id, not by the id of the panel object
  // that holds it.
  dir.Write("scenes/Ui.json", R"({"objects":[
    {"id":"canvas","name":"Canvas","components":[{"type":"Canvas","fields":{"sortOrder":3}}],
     "children":[
       {"id":"panel","name":"Panel","components":[{"type":"Counter","id":"counter"}]},
       {"id":"go","name":"Go","components":[
         {"type":"UiRect","fields":{"anchorMin":[0.5,0.5],"anchorMax":[0.5,0.5],"sizeDelta":[400,200]}},
         {"type":"Image","fields":{"sprite":"rounded","color":[0.2,0.6,1,1],"sliced":true}},
         {"type":"Button","fields":{"onClick":[{"target":"counter","method":"Bump"}]}}]}]}]})");
  platform::SceneManager::SetContentRoot(dir.Path());
  ASSERT_TRUE(platform::SceneManager::LoadScene("Ui"));
  auto* go = platform::FindByName("Go");
  ASSERT_NE(go, nullptr);
  auto* sceneButton = go->GetComponent<Button>();
  auto* counter = platform::FindByName("Panel")->GetComponent<Counter>();
  EXPECT_TRUE(sceneButton->Click());
  EXPECT_EQ(counter->calls, 1);
  int byCode = 0;
  sceneButton->onClick.AddListener([&byCode] { ++byCode; });
  // Removes the code listener added just above but not the call bound in the scene, so the next
  // click raises calls to 2 and leaves byCode at 0.
  sceneButton->onClick.RemoveAllListeners();
  sceneButton->Click();
  EXPECT_EQ(counter->calls, 2);
  EXPECT_EQ(byCode, 0);
}

TEST_F(ButtonTest, AnUnknownSceneOperationIsReportedAndLeftOut) {
  platform::ComponentRegistry::Register<Counter>("Counter");
  ck::test::TempDir dir;
  dir.Write("scenes/Bad.json", R"({"objects":[
    {"id":"canvas","name":"Canvas","components":[{"type":"Canvas"},{"type":"Counter","id":"counter"},
      {"type":"Button","fields":{"onClick":[{"target":"counter","method":"NoSuchThing"}]}}]}]})");
  platform::SceneManager::SetContentRoot(dir.Path());
  // Starts capturing just before the load, so the single error counted below comes from loading
  // this scene.
  platform::LogCapture log;
  // A bad binding does not make the load fail: the scene and its button exist, and just the
  // unknown call is left out.
  ASSERT_TRUE(platform::SceneManager::LoadScene("Bad"));
  std::vector<std::string> errors = log.Texts(platform::LogChannel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("NoSuchThing"), std::string::npos);
  EXPECT_EQ(platform::FindByName("Canvas")->GetComponent<Button>()->onClick.PersistentCallCount(), 0u);
}

}  // namespace
