/*
 * Checks how raw pointer actions become press, drag and release notifications on scene elements.
 * Actions are queued by Inject or the mouse calls and take effect at the next Step, where a press
 * picks an element and later actions of that pointer go to the same one. Each test builds its
 * elements with AddElement, queues actions, steps a frame and compares the texts kept by the
 * Recorder. The queue, the held pointers and the multi-touch switch are static state that an
 * engine reset clears.
 */
#include "platform/input/PointerInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/input/PointerHandler.h"
#include "platform/input/PointerTarget.h"
#include "tests/support/EngineFixture.h"

namespace {

using platform::PointerEventData;
using platform::PointerInput;
using platform::PointerTarget;
using platform::Vec2;

// Records every notification a handler component receives, as "down@x,y" and so on.
class Recorder : public platform::Component, public platform::PointerHandler {
 public:
  std::vector<std::string> seen;

  void OnPointerDown(const PointerEventData& d) override { Note("down", d); }
  void OnPointerUp(const PointerEventData& d) override { Note("up", d); }
  void OnBeginDrag(const PointerEventData& d) override { Note("begin", d); }
  void OnDrag(const PointerEventData& d) override { Note("drag", d); }
  void OnEndDrag(const PointerEventData& d) override { Note("end", d); }

 private:
  // Coordinates are cut to whole numbers, which keeps the expected texts short; the tests use
  // whole positions, so nothing is lost.
  void Note(const char* what, const PointerEventData& d) {
    seen.push_back(std::string(what) + "@" + std::to_string(static_cast<int>(d.position.x)) + "," +
                   std::to_string(static_cast<int>(d.position.y)));
  }
};

class PointerInputTest : public ck::test::EngineFixture {
 protected:
  // Creates an object with a target, which decides where and in which order it can be hit, and a
  // recorder that receives what the target is sent. A higher order lies on top. Full-screen
  // elements are given an empty rect, so their hits do not depend on it.
  Recorder& AddElement(const std::string& name, platform::Vec4 rect, int order, bool fullScreen = false) {
    auto& object = platform::GameObject::Create(name);
    auto& target = object.AddComponent<PointerTarget>();
    target.rect = rect;
    target.order = order;
    target.fullScreen = fullScreen;
    return object.AddComponent<Recorder>();
  }
};

TEST_F(PointerInputTest, DragPastTheThresholdSendsTheWholeSequenceAtTheInputStep) {
  Recorder& element = AddElement("Catcher", {}, 0, true);
  PointerInput::Inject(platform::PointerAction::Down, 0, {100, 100});
  PointerInput::Inject(platform::PointerAction::Move, 0, {104, 100});  // below the threshold
  PointerInput::Inject(platform::PointerAction::Move, 0, {100, 130});
  PointerInput::Inject(platform::PointerAction::Move, 0, {100, 160});
  PointerInput::Inject(platform::PointerAction::Up, 0, {100, 170});
  EXPECT_TRUE(element.seen.empty()) << "actions wait for the next frame";
  Step();
  // The 4-unit move leaves no entry. The move to 130 crosses the threshold and gives both a begin
  // and a first drag at that same position, the move to 160 gives one more drag, and the release
  // sends up before end.
  std::vector<std::string> expected = {"down@100,100", "begin@100,130", "drag@100,130",
                                       "drag@100,160", "up@100,170",    "end@100,170"};
  EXPECT_EQ(element.seen, expected);
  EXPECT_FALSE(PointerInput::IsPressed(0));
}

TEST_F(PointerInputTest, PressWithoutMovingIsNoDrag) {
  Recorder& element = AddElement("Catcher", {}, 0, true);
  // No button is held here, so the move has no press to belong to.
  PointerInput::MouseMove({5, 5});  // hover: nothing
  PointerInput::MouseDown({10, 10});
  PointerInput::MouseUp({10, 10});
  Step();
  EXPECT_EQ(element.seen, (std::vector<std::string>{"down@10,10", "up@10,10"}));
}

TEST_F(PointerInputTest, PressGoesToTheTopmostElementUnderThePointer) {
  // The three elements overlap at the origin, with orders 0, 10 and 5, and are not created in that
  // order, so the hit has to be decided by order and not by creation.
  Recorder& back = AddElement("Back", {}, 0, true);
  Recorder& button = AddElement("Button", {0, 0, 50, 50}, 10);
  Recorder& lowerPanel = AddElement("Lower", {0, 0, 200, 200}, 5);

  PointerInput::MouseDown({20, 20});
  PointerInput::MouseMove({300, 300});  // leaves the button: the press stays with it
  PointerInput::MouseUp({300, 300});
  PointerInput::MouseDown({100, 100});  // outside the button, inside the panel
  PointerInput::MouseUp({100, 100});
  PointerInput::MouseDown({400, 400});  // only the catcher is there
  PointerInput::MouseUp({400, 400});
  Step();

  // The whole drag is reported to the button although the pointer is far outside its 50 by 50
  // rect; neither of the other two elements hears of it.
  EXPECT_EQ(button.seen, (std::vector<std::string>{"down@20,20", "begin@300,300", "drag@300,300",
                                                   "up@300,300", "end@300,300"}));
  EXPECT_EQ(lowerPanel.seen, (std::vector<std::string>{"down@100,100", "up@100,100"}));
  EXPECT_EQ(back.seen, (std::vector<std::string>{"down@400,400", "up@400,400"}));
}

TEST_F(PointerInputTest, DisabledOrNonRaycastElementsLetThePressThrough) {
  Recorder& back = AddElement("Back", {}, 0, true);
  // Both elements cover the full screen above the back one, so either would take the press if it
  // were still considered: one is inactive, the other has its raycast flag off.
  AddElement("Hidden", {}, 9, true).GetGameObject().SetActive(false);
  AddElement("Decoration", {}, 8, true).GetComponent<PointerTarget>()->raycastTarget = false;
  PointerInput::MouseDown({1, 1});
  Step();
  EXPECT_EQ(back.seen, (std::vector<std::string>{"down@1,1"}));
}

TEST_F(PointerInputTest, MultiTouchSwitchFollowsOnePointerWhenOff) {
  struct Case {
    bool multiTouch;
    size_t secondFingerNotifications;
  };
  // The second finger goes down and up while the first is held. That gives two notifications with
  // multi-touch on and none with it off.
  for (Case c : {Case{true, 2}, Case{false, 0}}) {
    SCOPED_TRACE(c.multiTouch);
    // Starts each round without the element, the pointers and the switch setting of the round
    // before.
    platform::Engine::Reset();
    Recorder& element = AddElement("Catcher", {}, 0, true);
    PointerInput::SetMultiTouchEnabled(c.multiTouch);
    PointerInput::Inject(platform::PointerAction::Down, 0, {10, 10});
    PointerInput::Inject(platform::PointerAction::Down, 1, {90, 90});
    PointerInput::Inject(platform::PointerAction::Up, 1, {90, 90});
    PointerInput::Inject(platform::PointerAction::Up, 0, {10, 10});
    Step();
    size_t second = 0;
    // Adds 1 for each entry at the second finger's position; the fingers never share a position,
    // so this is enough to tell them apart.
    for (const auto& s : element.seen) second += s.find("@90,90") != std::string::npos;
    EXPECT_EQ(second, c.secondFingerNotifications);
    // In both rounds the first finger gets its full press, with its down first and its up last.
    EXPECT_EQ(element.seen.front(), "down@10,10");
    EXPECT_EQ(element.seen.back(), "up@10,10");
  }
}

TEST_F(PointerInputTest, TargetListsFireBeforeHandlersAndADestroyedTargetIsSkipped) {
  Recorder& element = AddElement("Catcher", {}, 0, true);
  auto* target = element.GetComponent<PointerTarget>();
  std::vector<std::string> order;
  // The subscription lasts as long as sub does, so it has to be kept in a variable until the step
  // has run.
  auto sub = target->PointerDown.SubscribeScoped([&](const PointerEventData&) {
    order.push_back("list");
    // Stores how many entries the recorder had when the list fired; 0 means that the handler had
    // not been called yet.
    order.push_back(std::to_string(element.seen.size()));
  });
  PointerInput::MouseDown({3, 3});
  Step();
  EXPECT_EQ(order, (std::vector<std::string>{"list", "0"}));
  ASSERT_EQ(element.seen.size(), 1u);

  // The mouse button is still held on this element. From here on the element reference must not be
  // used.
  platform::Destroy(element.GetGameObject());
  PointerInput::MouseMove({3, 80});
  PointerInput::MouseUp({3, 80});
  Step();  // the held press refers to a destroyed element: nothing is sent, nothing breaks
  // The release still ends the press, even though there was no one left to notify.
  EXPECT_FALSE(PointerInput::IsPressed(PointerEventData::kMousePointerId));
}

TEST_F(PointerInputTest, EngineResetDropsQueuedActionsAndHeldPointers) {
  AddElement("Catcher", {}, 0, true);
  PointerInput::MouseDown({1, 1});
  Step();
  PointerInput::SetMultiTouchEnabled(false);
  // Left in the queue on purpose, with no Step after it, so the reset has both a held pointer and
  // a waiting action to drop.
  PointerInput::MouseMove({1, 50});
  platform::Engine::Reset();
  EXPECT_EQ(PointerInput::PendingCount(), 0u);
  EXPECT_FALSE(PointerInput::IsPressed(PointerEventData::kMousePointerId));
  // The switch goes back to on, its value after a reset.
  EXPECT_TRUE(PointerInput::MultiTouchEnabled());
}

}  // namespace
