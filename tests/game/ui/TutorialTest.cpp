// The drawing hints of the first level in the real scene, and the controller's rules.
#include <gtest/gtest.h>

#include <string>

#include "game/flow/LevelController.h"
#include "game/ui/DragTutorial.h"
#include "game/ui/DrawTutorial.h"
#include "game/ui/TutorialController.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "tests/game/ui/InterfaceHarness.h"

namespace {

using ck::test::InterfaceHarness;

class TutorialTest : public ::testing::Test {
 protected:
  TutorialController& Controller() { return *TutorialController::instance(); }
  Tutorial* Hint(TutorialType type) { return Controller()._tutorialDictionary.Find(type); }
  bool Showing(TutorialType type) {
    Tutorial* hint = Hint(type);
    return hint && hint->GetGameObject().ActiveSelf();
  }

  InterfaceHarness game;
};

TEST_F(TutorialTest, TheFirstLevelsHintShowsAndEndsOnTheFirstDrag) {
  game.BootAndSettle();
  ASSERT_TRUE(Showing(TutorialType::DrawToLeft));
  EXPECT_FALSE(Showing(TutorialType::DrawToRight));
  auto& hint = static_cast<DragTutorial&>(*Hint(TutorialType::DrawToLeft));
  EXPECT_EQ(Controller()._activeTutorial.Get(), &hint);
  EXPECT_FALSE(hint.IsClicked);
  EXPECT_EQ(InterfaceHarness::TextOf(hint.Text), "DRAW A PATH TO SHOOT") << "an empty text keeps the label's";

  // The hand travels the path while the curve fills in.
  platform::Vec3 handBefore = hint.HandImage->GetTransform().Position();
  game.RunSeconds(0.3);
  EXPECT_GT(glm::distance(hint.HandImage->GetTransform().Position(), handBefore), 20.0f);
  float fill = hint.leftCurveImage->FillAmount();
  EXPECT_GT(fill, 0.3f);
  EXPECT_LT(fill, 1.0f);

  // A short drag from the ball is enough.
  platform::Vec2 from(270.0f, 200.0f);
  game.Drag(from, from + platform::Vec2(0.0f, 40.0f), 3);
  EXPECT_FALSE(hint.GetGameObject().ActiveSelf());
  EXPECT_TRUE(hint.IsClicked);
  EXPECT_FALSE(Controller().HasActiveTutorial());
  EXPECT_FALSE(platform::FindFirst<PanelManager>()->upgradePanel->GetGameObject().ActiveSelf())
      << "drawing also closes the upgrade panel";
  fill = hint.leftCurveImage->FillAmount();
  game.RunSeconds(0.5);
  EXPECT_EQ(hint.leftCurveImage->FillAmount(), fill) << "the curve stops where it was";
}

TEST_F(TutorialTest, OnlyTheFirstTwoSubLevelsOfTheFirstLevelPlayAHint) {
  game.BootAndSettle();
  Controller().StopActiveTutorial();
  struct Case {
    int level, subLevel;
    const char* shown;  // the hint's object, or "" for none
  };
  const Case cases[] = {{1, 1, "DrawToLeftHint"}, {1, 2, "DrawToRightHint"}, {1, 3, ""}, {2, 1, ""}, {2, 2, ""},
                        {7, 1, ""}};
  for (const Case& c : cases) {
    game.Data().PlayerLevel = c.level;
    game.Data().PlayerSubLevel = c.subLevel;
    LevelController::SubLevelLoaded.Invoke();
    Tutorial* active = Controller()._activeTutorial.Get();
    EXPECT_EQ(active ? active->GetGameObject().Name() : "", c.shown) << c.level << "/" << c.subLevel;
    if (active) Controller().StopActiveTutorial();
  }
}

TEST_F(TutorialTest, TheControllerPlaysOneHintAtATimeAndReportsWhatItCannotPlay) {
  platform::LogCapture log;
  game.BootAndSettle();
  ASSERT_TRUE(Controller().HasActiveTutorial());
  Controller().Play(TutorialType::DrawToRight, {}, "", 1.0f);
  EXPECT_TRUE(log.Contains(platform::LogChannel::Error, "There is a tutorial which is currently running!"));
  EXPECT_FALSE(Showing(TutorialType::DrawToRight));

  Controller().StopActiveTutorial();
  EXPECT_FALSE(Showing(TutorialType::DrawToLeft));
  Controller().StopActiveTutorial();
  EXPECT_TRUE(log.Contains(platform::LogChannel::Warning, "There is not an active tutorial!"));

  Controller().Play(TutorialType::Tap, {}, "", 1.0f);
  EXPECT_TRUE(log.Contains(platform::LogChannel::Error, "There is not a tutorial with type: type"));
  EXPECT_FALSE(Controller().HasActiveTutorial());

  // After a finish the slot is free; a text given to Play replaces the label's.
  Controller().Play(TutorialType::DrawToRight, {}, "Curve it!", 1.0f);
  EXPECT_TRUE(Showing(TutorialType::DrawToRight));
  EXPECT_EQ(InterfaceHarness::TextOf(Hint(TutorialType::DrawToRight)->Text), "Curve it!");
}

}  // namespace
