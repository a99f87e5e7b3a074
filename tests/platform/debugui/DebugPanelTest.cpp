// The debug options panel's model: registration, the one way inputs are applied, and when.
#include "platform/debugui/DebugPanel.h"

#include <gtest/gtest.h>

#include "platform/log/Log.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

class DebugPanelTest : public ck::test::EngineFixture {
 protected:
  // The prefix keeps the names of several pages apart: Page("a") offers aValue and aGo. The
  // lambdas capture the fixture, so the page reads and writes its members and must be off the
  // panel before the fixture is destroyed.
  DebugOptionsContainer Page(const std::string& prefix) {
    DebugOptionsContainer page;
    page.name = prefix + "Page";
    page.properties.push_back(
        {"Numbers", prefix + "Value", 5, [this] { return value; }, [this](int v) { value = v; }});
    page.actions.push_back({"Buttons", prefix + "Go", [this] { ++presses; }});
    return page;
  }
  int value = 0;
  int presses = 0;
};

TEST_F(DebugPanelTest, AnInputAskedForIsAppliedInTheNextFramesInputStepAndAnnounced) {
  DebugPanelRegistration kept = DebugPanel::Register(Page("a"));
  std::vector<DebugInput> applied;
  // The subscription lasts as long as watch does. It is declared after applied, so it is destroyed
  // first and the callback cannot reach a dead vector.
  auto watch =
      DebugPanel::Applied().SubscribeScoped([&](const DebugInput& input) { applied.push_back(input); });
  DebugPanel::Request({DebugInput::Kind::Set, "aValue", 25});
  DebugPanel::Request({DebugInput::Kind::Press, "aGo", 0});
  EXPECT_EQ(value, 0) << "nothing happens in the middle of a frame";
  EXPECT_EQ(DebugPanel::PendingRequests(), 2u);
  Step();
  EXPECT_EQ(value, 25);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(DebugPanel::Get("aValue"), 25);
  EXPECT_EQ(applied, (std::vector<DebugInput>{{DebugInput::Kind::Set, "aValue", 25},
                                              {DebugInput::Kind::Press, "aGo", 0}}));
}

TEST_F(DebugPanelTest, UnknownNamesAreWarnedAboutAndChangeNothing) {
  DebugPanelRegistration kept = DebugPanel::Register(Page("a"));
  LogCapture log;
  EXPECT_FALSE(DebugPanel::Apply({DebugInput::Kind::Press, "Explode", 0}));
  // The name exists but as the other kind, so lookup has to go by kind and name together.
  EXPECT_FALSE(DebugPanel::Apply({DebugInput::Kind::Set, "aGo", 3})) << "an action is not a property";
  EXPECT_TRUE(log.Contains(LogChannel::Warning, "The debug panel has no action Explode"));
  EXPECT_TRUE(log.Contains(LogChannel::Warning, "The debug panel has no property aGo"));
  EXPECT_EQ(presses, 0);
}

TEST_F(DebugPanelTest, AContainerLeavesThePanelWithItsRegistrationAndAClashIsWarned) {
  DebugPanelRegistration first = DebugPanel::Register(Page("a"));
  {
    LogCapture log;
    // A clash is only warned about: both containers stay on the panel until the inner scope ends,
    // and then just the second one leaves.
    DebugPanelRegistration clash = DebugPanel::Register(Page("a"));
    EXPECT_TRUE(log.Contains(LogChannel::Warning, "aValue is already on the panel"));
    EXPECT_EQ(DebugPanel::Containers().size(), 2u);
  }
  EXPECT_EQ(DebugPanel::Containers().size(), 1u);
  // Moving hands over the hold on the container, so it stays on the panel and leaves when moved is
  // released, not first.
  DebugPanelRegistration moved = std::move(first);
  EXPECT_TRUE(DebugPanel::Apply({DebugInput::Kind::Press, "aGo", 0}));
  moved.Release();
  EXPECT_TRUE(DebugPanel::Containers().empty());
  EXPECT_FALSE(DebugPanel::Apply({DebugInput::Kind::Press, "aGo", 0}));
}

TEST_F(DebugPanelTest, AnActionMayTakeItsOwnContainerOffThePanel) {
  // Declared before the page so that the action can capture it by reference; it is filled in only
  // after Register returns. Pressing Leave then removes the container while its own action is
  // still running, so Apply must not need the container afterwards.
  DebugPanelRegistration kept;
  DebugOptionsContainer page;
  page.name = "once";
  page.actions.push_back({"Buttons", "Leave", [&] { kept.Release(); }});
  kept = DebugPanel::Register(std::move(page));
  EXPECT_TRUE(DebugPanel::Apply({DebugInput::Kind::Press, "Leave", 0}));
  EXPECT_TRUE(DebugPanel::Containers().empty());
}

}  // namespace
}  // namespace platform
