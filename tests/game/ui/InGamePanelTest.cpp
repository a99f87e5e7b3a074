// The in-game panel in the real scene: level numbers, sub-level dots and the restart button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/play/BallBehavior.h"
#include "game/ui/CurrencyElement.h"
#include "game/ui/TutorialController.h"
#include "platform/prefs/Preferences.h"
#include "platform/tween/Tweens.h"
#include "tests/game/ui/InterfaceHarness.h"

namespace {

using ck::test::InterfaceHarness;
using Game::Scripts::Views::Elements::CurrencyElement;

class InGamePanelTest : public ::testing::Test {
 protected:
  // Follows the manager's reference without a check, so it may be called only after the scene has
  // been booted with its interface.
  InGamePanel& Panel() { return *platform::FindFirst<PanelManager>()->inGamePanel; }
  platform::ui::Button* RestartButton() {
    return InterfaceHarness::Object("RestartButton").GetComponent<platform::ui::Button>();
  }
  // Returns copies of the three sprite names in dot order, so a result keeps its values when the
  // images change later.
  std::vector<std::string> Dots() {
    const SubLevelGroup& group = Panel()._uiGroupWithSublevel;
    return {group.SubLevel1Image->Sprite(), group.SubLevel2Image->Sprite(), group.SubLevel3Image->Sprite()};
  }

  InterfaceHarness game;
};

TEST_F(InGamePanelTest, ShowsThisLevelAndTheNext) {
  // Stored before the boot, so the level is already 7 when the panel first fills its labels.
  platform::Preferences::SetInt("playerLevel", 7);
  game.BootAndSettle();
  const SubLevelGroup& group = Panel()._uiGroupWithSublevel;
  EXPECT_EQ(InterfaceHarness::TextOf(group.CurrentLevelText), "7");
  EXPECT_EQ(InterfaceHarness::TextOf(group.TargetLevelText), "8");
  EXPECT_TRUE(group.GroupMainObject->ActiveSelf());
}

TEST_F(InGamePanelTest, DotsFollowTheSubLevel) {
  game.BootAndSettle();
  const SubLevelGroup& group = Panel()._uiGroupWithSublevel;
  const std::string green = group.GreenCircleIcon;
  const std::string gray = group.GrayCircleIcon;
  // The first dot is read once and expected back in all cases, because the update may touch only
  // the second and third.
  const std::string first = group.SubLevel1Image->Sprite();
  struct Case {
    int subLevel;
    std::string dot2, dot3;
  };
  // Sub-level 2 lights the second dot and 3 lights both, while 1 turns both gray again. The values
  // 4 and 0 lie outside the three dots and must leave the images as they were.
  const Case cases[] = {{2, green, gray},
                        {3, green, green},
                        {1, gray, gray},
                        {4, "unchanged", "unchanged"},
                        {0, "unchanged", "unchanged"}};
  for (const Case& c : cases) {
    // A sprite name that is neither icon tells "not written" apart from "written with the same
    // colour", which the cases 4 and 0 depend on.
    group.SubLevel2Image->SetSprite("unchanged");
    group.SubLevel3Image->SetSprite("unchanged");
    game.Data().PlayerSubLevel = c.subLevel;
    // Called directly after setting the number, so no level has to load for a case, and numbers
    // that play would not reach can be tried.
    Panel().UpdateSubLevelIcon();
    EXPECT_EQ(Dots(), (std::vector<std::string>{first, c.dot2, c.dot3})) << "sub-level " << c.subLevel;
  }
}

TEST_F(InGamePanelTest, DotsTurnGreenAsTheSubLevelsOfALevelAreWon) {
  platform::Preferences::SetInt("playerLevel", 2);
  game.BootAndSettle();
  ASSERT_EQ(game.Controller().CurrentLevel->subLevels.size(), 3u) << "the second level has three shots";
  const SubLevelGroup& group = Panel()._uiGroupWithSublevel;
  EXPECT_EQ(Dots()[1], group.GrayCircleIcon);
  EXPECT_EQ(Dots()[2], group.GrayCircleIcon);
  for (int next = 2; next <= 3; ++next) {
    BallBehavior::ShootingFinished.Invoke(true);
    // Both conditions are needed: the screen is still clear at the moment the win is raised, so a
    // clear screen alone could end the wait before the next sub-level has come.
    ASSERT_TRUE(game.RunUntil(
        [&] { return game.Data().PlayerSubLevel == next && InterfaceHarness::ScreenIsClear(); }));
  }
  EXPECT_EQ(Dots()[1], group.GreenCircleIcon);
  EXPECT_EQ(Dots()[2], group.GreenCircleIcon);
}

TEST_F(InGamePanelTest, RestartTakesBackTheLevelsCoinsAndReplaysItFromTheFirstSubLevel) {
  platform::Preferences::SetInt("playerLevel", 2);
  platform::Preferences::SetInt("currencyAmount", 100);
  game.BootAndSettle();
  ASSERT_GE(game.Controller().CurrentLevel->subLevels.size(), 2u);
  std::vector<bool> restarted;
  // Collects the values instead of setting a flag, so the comparison below also catches a restart
  // that is reported twice or with true.
  auto watch = InGamePanel::LevelRestarted.SubscribeScoped([&](bool value) { restarted.push_back(value); });
  BallBehavior::ShootingFinished.Invoke(true);
  ASSERT_TRUE(
      game.RunUntil([&] { return game.Data().PlayerSubLevel == 2 && InterfaceHarness::ScreenIsClear(); }));
  // The two pickups bring 50 coins, taking the stored 100 to 150. They are made in sub-level 2, so
  // the restart has to go back a sub-level as well as take back coins.
  BallBehavior::CollectableHit.Invoke();
  BallBehavior::CollectableHit.Invoke();
  ASSERT_EQ(game.Data().CurrencyAmount, 150);

  game.RunSeconds(0.3);  // the counter is still counting the pickups when the restart comes
  ASSERT_TRUE(game.Press(RestartButton()));
  EXPECT_EQ(game.Data().CurrencyAmount, 100) << "the level's pickups are taken back";
  // Long enough for the counter to settle. A count still heading for 150 when the restart came
  // must not have the last word over the 100.
  game.RunSeconds(1.1);
  CurrencyElement& counter = InterfaceHarness::Find<CurrencyElement>();
  EXPECT_EQ(InterfaceHarness::TextOf(counter._currencyText), "100") << "the counter follows the take-back";
  // The coins earned in this level have to return to zero along with the balance, or the replay
  // would start with the first run's pickups still on its account.
  EXPECT_EQ(game.Manager().earnedCoin, 0);
  EXPECT_EQ(restarted, (std::vector<bool>{false}));
  ASSERT_TRUE(game.WaitForClearScreen());
  // Compares with the last path part of the entry that player level 2 loads, which shows that the
  // same level came back and not the next one.
  EXPECT_EQ(InterfaceHarness::CurrentLevelName(), InterfaceHarness::LevelNameFor(2));
  EXPECT_EQ(game.Data().PlayerLevel, 2);
  EXPECT_EQ(game.Data().PlayerSubLevel, 1);

  // Collecting again in the replay does not mint the first run's coins a second time.
  BallBehavior::CollectableHit.Invoke();
  BallBehavior::CollectableHit.Invoke();
  EXPECT_EQ(game.Data().CurrencyAmount, 150);
  game.RunSeconds(1.2);
  EXPECT_EQ(InterfaceHarness::TextOf(counter._currencyText), "150");
}

TEST_F(InGamePanelTest, RestartStopsEveryTweenAndAShowingHint) {
  game.BootAndSettle();  // level 1 shows its first drawing hint
  // The same controller is used after the restart too: the level is replaced, the tutorial
  // controller is not.
  TutorialController& tutorials = *TutorialController::instance();
  ASSERT_TRUE(tutorials.HasActiveTutorial());
  // A tween of no one's: the restart stops every tween of the game.
  float value = 0.0f;
  platform::Tween::To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 10.0f);
  game.Step();
  ASSERT_TRUE(game.Press(RestartButton()));
  // Read after the press has run its frame. A tween that had survived would move the value on
  // during the half second that follows.
  float stoppedAt = value;
  game.RunSeconds(0.5);
  EXPECT_EQ(value, stoppedAt);
  ASSERT_TRUE(game.WaitForClearScreen());
  EXPECT_TRUE(tutorials.HasActiveTutorial()) << "the replayed level shows its hint again";
  EXPECT_TRUE(InterfaceHarness::Object("DrawToLeftHint").ActiveSelf());
}

TEST_F(InGamePanelTest, RestartIsIgnoredOnceTheShotHasBeenJudged) {
  platform::Preferences::SetInt("currencyAmount", 100);
  game.BootAndSettle();
  BallBehavior::CollectableHit.Invoke();
  BallBehavior::ShootingFinished.Invoke(false);  // lost: the pickup is taken back by the level flow
  ASSERT_EQ(game.Data().CurrencyAmount, 100);
  // The reference turns false once its object is gone, so it shows later whether the restart
  // replaced the level.
  platform::Ref<LevelBehaviour> level = game.Controller().CurrentLevel;
  game.Step();
  // The tap itself is accepted. The restart is turned down behind the button, so the result of
  // Press says nothing about it.
  EXPECT_TRUE(game.Press(RestartButton()));
  EXPECT_TRUE(level) << "the level was not replaced";
  EXPECT_EQ(game.Data().CurrencyAmount, 100) << "not taken back a second time";
  GameOverPanel& rewardPanel = *platform::FindFirst<PanelManager>()->gameOverPanel;
  EXPECT_TRUE(game.RunUntil([&] { return rewardPanel.GetGameObject().ActiveSelf(); }))
      << "the level-end panel still opens";
}

}  // namespace
