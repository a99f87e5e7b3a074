// The drawing hints of the first level in the real scene, and the controller's rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "game/flow/LevelController.h"
#include "game/play/BallBehavior.h"
#include "game/ui/DragTutorial.h"
#include "game/ui/DrawTutorial.h"
#include "game/ui/TutorialController.h"
#include "platform/core/SceneManager.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/UiRect.h"
#include "tests/game/ui/InterfaceHarness.h"
#include "tests/support/TempDir.h"

namespace {

using ck::test::InterfaceHarness;

class TutorialTest : public ::testing::Test {
 protected:
  // This is the tutorial controller. The harness has a method of the same name, so
  // game.Controller() in these tests is the level controller instead.
  TutorialController& Controller() { return *TutorialController::instance(); }
  Tutorial* Hint(TutorialType type) { return Controller()._tutorialDictionary.Find(type); }
  // False both for a hint that is hidden and for a type that has no hint.
  bool Showing(TutorialType type) {
    Tutorial* hint = Hint(type);
    return hint && hint->GetGameObject().ActiveSelf();
  }

  InterfaceHarness game;
};

TEST_F(TutorialTest, TheFirstLevelsHintShowsAndEndsOnTheFirstDrag) {
  // Only boots, without waiting for a clear screen, because the listener below has to be in place
  // before the first sub-level is loaded.
  ASSERT_TRUE(game.BootWithInterface());
  // Where the hand starts, read right after the sub-level's hint was shown: on the first path point as
  // it is on screen (the points of a hint that was hidden are laid out before they are read).
  platform::Vec3 handAtShow(0.0f);
  // Starts at -1 while the hand starts at 0. If the event never came, the two would differ by 1,
  // more than the 0.5 allowed below, and the test would fail.
  platform::Vec2 firstPointOnScreen(-1.0f);
  // Relies on the tutorial controller having handled the same event first; otherwise the hint
  // would not be laid out yet.
  auto afterHint = LevelController::SubLevelLoaded.SubscribeScoped([&] {
    // The cast is unchecked: the hint registered for this type has to be a DragTutorial for the
    // path and hand fields to be readable.
    auto* shown = static_cast<DragTutorial*>(Hint(TutorialType::DrawToLeft));
    handAtShow = shown->HandImage->GetTransform().Position();
    firstPointOnScreen =
        shown->_leftPathTransforms.front()->GetComponent<platform::ui::UiRect>()->ScreenPivot();
  });
  ASSERT_TRUE(game.WaitForClearScreen());
  EXPECT_NEAR(handAtShow.x, firstPointOnScreen.x, 0.5f);
  EXPECT_NEAR(handAtShow.y, firstPointOnScreen.y, 0.5f);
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
  // Strictly between the bounds, so the curve has visibly begun and is caught before it is full.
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
  // Read again after the drag, because the curve went on filling until the drag ended the hint.
  fill = hint.leftCurveImage->FillAmount();
  game.RunSeconds(0.5);
  EXPECT_EQ(hint.leftCurveImage->FillAmount(), fill) << "the curve stops where it was";
}

// The game's content with a two-shot level first in the level list, so that the first level has a
// second sub-level and with it the second hint.
class TwoShotFirstLevel {
 public:
  // Builds a temporary content root that differs from the real one in its scene file alone. The
  // old root is saved first and the new one is set last, when all its files are in place.
  TwoShotFirstLevel() : _previousRoot(platform::SceneManager::ContentRoot()) {
    const std::filesystem::path& content = _previousRoot;
    // These folders are linked and not copied, and one that does not exist is skipped. The scenes
    // folder is left out because the changed scene is written there, and through a link that would
    // overwrite the real file.
    for (const char* folder : {"Levels", "Environments", "sprites", "ui"}) {
      if (std::filesystem::exists(content / folder))
        std::filesystem::create_directory_symlink(content / folder, _dir.Path() / folder);
    }
    std::ifstream in(content / "scenes" / "SampleScene.json");
    nlohmann::json scene = nlohmann::json::parse(in);
    for (auto& object : scene["objects"]) {
      for (auto& component : object["components"]) {
        if (component["type"] != "LevelController") continue;
        auto& levels = component["fields"]["_levelList"];
        // Inserting at the front makes this entry player level 1 and moves the others up by one:
        // the former first level becomes level 2.
        levels.insert(levels.begin(), "TwoTargets");
      }
    }
    _dir.Write("scenes/SampleScene.json", scene.dump());
    platform::SceneManager::SetContentRoot(_dir.Path());
  }
  // The body runs before the members are destroyed, so the old root is back in force before the
  // temporary folder goes away.
  ~TwoShotFirstLevel() { platform::SceneManager::SetContentRoot(_previousRoot); }

 private:
  std::filesystem::path _previousRoot;
  ck::test::TempDir _dir;
};

TEST_F(TutorialTest, TheFirstLevelsSecondShotShowsTheOtherHintUntilTheNextDrag) {
  // Has to exist before the boot, which reads the scene from the current content root, and to live
  // until the test ends.
  TwoShotFirstLevel content;
  game.BootAndSettle();
  // Confirms that the changed scene was the one loaded; without a second shot the rest would have
  // nothing to test.
  ASSERT_EQ(game.Controller().CurrentLevel->subLevels.size(), 2u);
  platform::Vec2 from(270.0f, 200.0f);
  game.Drag(from, from + platform::Vec2(0.0f, 40.0f), 3);  // ends the first hint
  ASSERT_FALSE(Controller().HasActiveTutorial());
  BallBehavior::ShootingFinished.Invoke(true);
  ASSERT_TRUE(
      game.RunUntil([&] { return game.Data().PlayerSubLevel == 2 && InterfaceHarness::ScreenIsClear(); }));
  EXPECT_TRUE(Showing(TutorialType::DrawToRight));
  EXPECT_FALSE(Showing(TutorialType::DrawToLeft));
  game.Drag(from, from + platform::Vec2(0.0f, 40.0f), 3);
  EXPECT_FALSE(Showing(TutorialType::DrawToRight));
  EXPECT_FALSE(Controller().HasActiveTutorial());
}

TEST_F(TutorialTest, OnlyTheFirstTwoSubLevelsOfTheFirstLevelPlayAHint) {
  game.BootAndSettle();
  // The boot leaves level 1's hint running, and the controller refuses to play another while one
  // is active, so the slot has to be freed before the first case.
  Controller().StopActiveTutorial();
  struct Case {
    int level, subLevel;
    const char* shown;  // the hint's object, or "" for none
  };
  const Case cases[] = {
      {1, 1, "DrawToLeftHint"}, {1, 2, "DrawToRightHint"}, {1, 3, ""}, {2, 1, ""}, {2, 2, ""}, {7, 1, ""}};
  for (const Case& c : cases) {
    game.Data().PlayerLevel = c.level;
    game.Data().PlayerSubLevel = c.subLevel;
    // Raising the event alone makes the controller decide from the level numbers just set, without
    // a level being loaded.
    LevelController::SubLevelLoaded.Invoke();
    Tutorial* active = Controller()._activeTutorial.Get();
    EXPECT_EQ(active ? active->GetGameObject().Name() : "", c.shown) << c.level << "/" << c.subLevel;
    // Frees the slot for the next case. It is done only for an active hint because stopping none
    // logs a warning.
    if (active) Controller().StopActiveTutorial();
  }
}

TEST_F(TutorialTest, TheControllerPlaysOneHintAtATimeAndReportsWhatItCannotPlay) {
  // Created before the boot and kept to the end. The messages pile up in it, so each check looks
  // for a text of its own.
  platform::LogCapture log;
  game.BootAndSettle();
  ASSERT_TRUE(Controller().HasActiveTutorial());
  Controller().Play(TutorialType::DrawToRight, {}, "", 1.0f);
  EXPECT_TRUE(log.Contains(platform::LogChannel::Error, "There is a tutorial which is currently running!"));
  EXPECT_FALSE(Showing(TutorialType::DrawToRight));

  Controller().StopActiveTutorial();
  EXPECT_FALSE(Showing(TutorialType::DrawToLeft));
  // The second stop finds no hint and must answer with a warning and nothing worse.
  Controller().StopActiveTutorial();
  EXPECT_TRUE(log.Contains(platform::LogChannel::Warning, "There is not an active tutorial!"));

  Controller().Play(TutorialType::Tap, {}, "", 1.0f);
  EXPECT_TRUE(log.Contains(platform::LogChannel::Error, "There is not a tutorial with type: type"));
  // A type that cannot be found must not take the slot, or the next Play would be refused as if a
  // hint were running.
  EXPECT_FALSE(Controller().HasActiveTutorial());

  // After a finish the slot is free; a text given to Play replaces the label's.
  Controller().Play(TutorialType::DrawToRight, {}, "Curve it!", 1.0f);
  EXPECT_TRUE(Showing(TutorialType::DrawToRight));
  EXPECT_EQ(InterfaceHarness::TextOf(Hint(TutorialType::DrawToRight)->Text), "Curve it!");
}

}  // namespace
