// The level-end panel in the real scene: claiming a won level, replaying a lost one, double taps and
// re-openings, all through taps on the panel's button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/play/BallBehavior.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"
#include "tests/game/ui/InterfaceHarness.h"

namespace {

using ck::test::InterfaceHarness;

// Plays levels to their end by raising the ball's shot results directly, then clicks the panel's
// button and follows coins, level numbers and scene through what comes next. Three tests reach the
// panel through EndLevelAndWaitForPanel; the others call Open on it with chosen results.
// BootAndSettle comes first in each test, since the panel and its button are looked up in the
// running scene. Waits after a claim outlast the coin flight, so that a second credit or level
// change would show.
class GameOverPanelTest : public ::testing::Test {
 protected:
  GameOverPanel& Panel() { return *platform::FindFirst<PanelManager>()->gameOverPanel; }
  platform::ui::Button* ClaimButton() { return Panel()._uiGroupWithNoAd.ClaimButton.Get(); }
  bool PanelIsOpen() { return Panel().GetGameObject().ActiveSelf(); }
  // Ends the level's shots as the ball would (a goal on every sub-level, or a miss), and waits until
  // the panel shows behind a clear screen.
  void EndLevelAndWaitForPanel(bool goal) {
    // The flag is set from inside Invoke, so it can be read right after each shot. A miss
    // completes the level with the first shot, while goals may take up to three, and between two
    // shots the next sub-level must be on a clear screen.
    bool completed = false;
    auto watch = LevelController::MainLevelCompleted.SubscribeScoped([&](bool) { completed = true; });
    for (int shot = 0; shot < 3 && !completed; ++shot) {
      BallBehavior::ShootingFinished.Invoke(goal);
      if (!completed) {
        ASSERT_TRUE(game.WaitForClearScreen()) << "the next sub-level shows";
      }
    }
    ASSERT_TRUE(completed);
    // The panel can be active while the screen is still covered, so both conditions have to hold
    // in the same frame.
    ASSERT_TRUE(game.RunUntil([&] { return PanelIsOpen() && InterfaceHarness::ScreenIsClear(); }));
  }

  InterfaceHarness game;
};

TEST_F(GameOverPanelTest, ClaimCountsDownFliesTheCoinsCreditsAtFirstLandingAndLeavesAtTheLast) {
  game.BootAndSettle();
  ASSERT_EQ(game.Data().CurrencyAmount, 0);
  EndLevelAndWaitForPanel(true);

  GameOverPanel& panel = Panel();
  EXPECT_EQ(InterfaceHarness::TextOf(panel._uiGroupWithNoAd.ClaimButtonText), "CLAIM");
  EXPECT_EQ(InterfaceHarness::TextOf(panel._uiGroupWithNoAd.EarnedAmountText), "+40");
  EXPECT_EQ(InterfaceHarness::TextOf(panel._multipliedAmountText), "40");
  EXPECT_EQ(InterfaceHarness::TextOf(panel._levelCompleteMessage), "LEVEL 1\nCOMPLETED!");
  EXPECT_TRUE(panel._uiGroupWithNoAd.EarnedAmountArea->ActiveSelf());
  EXPECT_EQ(panel._emojiImage->Sprite(), panel._victoryEmoji);

  // When each thing happens, in seconds after the tap.
  double creditedAt = -1;
  double panelClosedAt = -1;
  std::vector<std::string> countDown;
  auto credit = PlayerData::CoinChanged.SubscribeScoped([&] {
    // The first change is the one kept, so a later one cannot overwrite the time of the first
    // landing.
    if (creditedAt < 0) creditedAt = platform::Time::ScaledTime();
  });

  const double tappedAt = platform::Time::ScaledTime();
  ASSERT_TRUE(ClaimButton()->Click());
  EXPECT_FALSE(ClaimButton()->GetGameObject().ActiveSelf()) << "the button hides on the claim";
  // The frame limit ends the loop if the panel stays open; panelClosedAt is then still -1 and the
  // timing check fails.
  for (int frame = 0; frame < 240 && panelClosedAt < 0; ++frame) {
    game.Step();
    countDown.push_back(InterfaceHarness::TextOf(panel._uiGroupWithNoAd.EarnedAmountText));
    if (!PanelIsOpen()) panelClosedAt = platform::Time::ScaledTime();
  }

  // The amount counts down to 0 within its second.
  ASSERT_GE(countDown.size(), 70u);
  // Entry 20 is the label after the 21st frame, part of the way down. The size check above keeps
  // both indexes, 20 and 65, within the list.
  EXPECT_NE(countDown[20], "40");
  EXPECT_NE(countDown[20], "0");
  EXPECT_EQ(countDown[65], "0");
  // Ten coins: the first lands 1.75 s after the claim, the last 1.7 + 0.05 * 10 = 2.2 s after it.
  const double frame = InterfaceHarness::kFrameSeconds;
  // Events are seen at whole frames, hence a margin of two and a half frames on both times.
  EXPECT_NEAR(creditedAt - tappedAt, 1.75, 2.5 * frame);
  EXPECT_NEAR(panelClosedAt - tappedAt, 2.2, 2.5 * frame);
  EXPECT_EQ(game.Data().CurrencyAmount, 40);

  ASSERT_TRUE(game.WaitForClearScreen());
  EXPECT_EQ(game.Data().PlayerLevel, 2);
  EXPECT_EQ(game.Data().PlayerSubLevel, 1);
  EXPECT_EQ(InterfaceHarness::CurrentLevelName(), InterfaceHarness::LevelNameFor(2));
  EXPECT_EQ(game.Data().CurrencyAmount, 40) << "credited once";
}

TEST_F(GameOverPanelTest, LostLevelOffersARestartThatReplaysTheLevelWithoutCrediting) {
  game.BootAndSettle();
  // The two pickups are credited as they are hit, 25 coins each, so there is a balance for the
  // lost level to take back.
  BallBehavior::CollectableHit.Invoke();
  BallBehavior::CollectableHit.Invoke();
  ASSERT_EQ(game.Data().CurrencyAmount, 50) << "two pickups of the first income level";
  EndLevelAndWaitForPanel(false);
  EXPECT_EQ(game.Data().CurrencyAmount, 0) << "a lost level takes its pickups back";

  GameOverPanel& panel = Panel();
  EXPECT_EQ(InterfaceHarness::TextOf(panel._uiGroupWithNoAd.ClaimButtonText), "Restart");
  EXPECT_EQ(InterfaceHarness::TextOf(panel._levelCompleteMessage), "TRY\nAGAIN");
  EXPECT_FALSE(panel._uiGroupWithNoAd.EarnedAmountArea->ActiveSelf());
  EXPECT_EQ(InterfaceHarness::TextOf(panel._multipliedAmountText), "50")
      << "the coins the level had collected";
  EXPECT_EQ(panel._emojiImage->Sprite(), panel._defeatEmoji);

  ASSERT_TRUE(ClaimButton()->Click());
  // No step follows the click: a restart closes the panel at once, where a claim keeps it open
  // until the last coin has landed.
  EXPECT_FALSE(PanelIsOpen());
  ASSERT_TRUE(game.WaitForClearScreen());
  game.RunSeconds(3.0);  // longer than any coin flight
  EXPECT_EQ(InterfaceHarness::CurrentLevelName(), InterfaceHarness::LevelNameFor(1));
  EXPECT_EQ(game.Data().PlayerLevel, 1);
  EXPECT_EQ(game.Data().PlayerSubLevel, 1);
  EXPECT_EQ(game.Data().CurrencyAmount, 0);
  // The manager's own count of earned coins is cleared as well, so the replay does not start with
  // the 50 of the lost try.
  EXPECT_EQ(game.Manager().earnedCoin, 0);
}

TEST_F(GameOverPanelTest, ADoubleTapClaimsOnce) {
  game.BootAndSettle();
  EndLevelAndWaitForPanel(true);
  // The pointer is taken once, so all three taps go to the same button even after the claim has
  // hidden it.
  platform::ui::Button* button = ClaimButton();
  EXPECT_TRUE(button->Click());
  EXPECT_FALSE(button->Click()) << "the second tap of the same moment";
  game.Step();
  EXPECT_FALSE(button->Click()) << "a tap on the next frame";
  game.RunSeconds(2.5);
  ASSERT_TRUE(game.WaitForClearScreen());
  // The second wait gives a repeated claim time to show itself, as 80 coins or as level 3.
  game.RunSeconds(2.5);
  EXPECT_EQ(game.Data().CurrencyAmount, 40);
  EXPECT_EQ(game.Data().PlayerLevel, 2);
}

TEST_F(GameOverPanelTest, ReopeningRebindsTheButtonInsteadOfStackingActions) {
  game.BootAndSettle();
  GameOverPanel& panel = Panel();
  // The panel is opened for a loss and then for a win with no click in between. If the restart
  // action stayed bound, the button would have two listeners and the click would run both.
  panel.Open(InLevelParams(false, 0));
  panel.Open(InLevelParams(true, 40));
  EXPECT_EQ(ClaimButton()->onClick.ListenerCount(), 1u);
  game.Step();
  ASSERT_TRUE(ClaimButton()->Click());
  game.RunSeconds(2.5);
  ASSERT_TRUE(game.WaitForClearScreen());
  EXPECT_EQ(game.Data().CurrencyAmount, 40);
  EXPECT_EQ(game.Data().PlayerLevel, 2) << "claimed, not restarted";
}

TEST_F(GameOverPanelTest, LargeAmountsShowShortOnTheAmountLabelAndInFullOnTheEarnedLabel) {
  // The capture exists before the panel is opened, so the lines logged by both openings fall into
  // it.
  platform::LogCapture log;
  game.BootAndSettle();
  Panel().Open(InLevelParams(true, 12500));
  EXPECT_EQ(InterfaceHarness::TextOf(Panel()._multipliedAmountText), "12.5K");
  EXPECT_EQ(InterfaceHarness::TextOf(Panel()._uiGroupWithNoAd.EarnedAmountText), "+12500");
  EXPECT_EQ(Panel().ResultEarnedAmount(), 12500);
  EXPECT_TRUE(log.Contains(platform::LogChannel::Info, "param suc"));
  // The amount differs from the first opening on purpose: a label rewritten on failure would no
  // longer read "+12500".
  Panel().Open(InLevelParams(false, 3));
  EXPECT_TRUE(log.Contains(platform::LogChannel::Info, "param fal"));
  EXPECT_EQ(InterfaceHarness::TextOf(Panel()._uiGroupWithNoAd.EarnedAmountText), "+12500")
      << "a failure leaves the earned label as it was";
}

TEST_F(GameOverPanelTest, TheEmojiBackgroundTurnsOnceEveryFiveSecondsFromIdentityAtEachOpening) {
  game.BootAndSettle();
  Panel().Open(InLevelParams(true, 40));
  platform::Transform& background = Panel()._emojiBackground->GetTransform();
  game.RunSeconds(1.25);
  // A turn of 360 degrees in 5 s makes 72 degrees a second, so 1.25 s gives 90.
  EXPECT_NEAR(background.LocalEulerAngles().z, 90.0f, 3.0f);
  Panel().Open(InLevelParams(true, 40));
  EXPECT_NEAR(background.LocalEulerAngles().z, 0.0f, 0.01f) << "restarted from identity";
  // 7.5 s are one and a half turns, 540 degrees, which reads as 180; a rotation that stopped after
  // one turn would read 0.
  game.RunSeconds(5.0 + 2.5);
  EXPECT_NEAR(background.LocalEulerAngles().z, 180.0f, 3.0f) << "still turning after a full turn";
}

}  // namespace
