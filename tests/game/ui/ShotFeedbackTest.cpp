// What a decided shot shows and sounds like, on the real scene: the goal's burst, the save, the miss,
// and the words that end with their sub-level.
#include "game/ui/ShotFeedback.h"

#include <gtest/gtest.h>

#include "game/flow/LevelController.h"
#include "game/play/GoalKeeperBehavior.h"
#include "game/play/VirtualCamera.h"
#include "game/ui/InGamePanel.h"
#include "platform/anim/Animator.h"
#include "platform/core/Transform.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene3d/ParticleSystem.h"
#include "tests/game/ui/FeelHarness.h"

namespace {

using ck::test::FeelHarness;
using platform::Vec3;

class ShotFeedbackTest : public ::testing::Test {
 protected:
  static ShotFeedback& Feedback() { return FeelHarness::Find<ShotFeedback>(); }
  static VirtualCamera& Camera() { return FeelHarness::Find<VirtualCamera>(); }
  // Adds up the living particles of all confetti systems, so the sum falls as particles die and
  // has to be read soon after the burst.
  static size_t ConfettiAlive() {
    size_t count = 0;
    for (const auto* confetti : Feedback().Confetti()) count += confetti->ParticleCount();
    return count;
  }
  static platform::ui::Text& Word() { return *Feedback().feedbackWord; }
  // Call it after the shot has been taken and before the ball can arrive: it subscribes on entry,
  // so a goal scored earlier goes unnoticed and the wait runs out. It returns false after 6
  // seconds without a goal, and the subscription ends with the call.
  bool WaitForGoal() {
    bool scored = false;
    auto watch = BallBehavior::HitScoreDeterminator.SubscribeScoped([&] { scored = true; });
    return game.RunUntil([&] { return scored; }, 6.0);
  }

  FeelHarness game;
};

TEST_F(ShotFeedbackTest, AGoalBulgesTheNetThrowsConfettiShakesTheCameraAndTheCrowdCheers) {
  game.BootAndSettle();
  // A copy taken before the shot, since the shake moves the live offset that it is compared with.
  const Vec3 restingOffset = Camera().followOffset;
  game.ShootIntoTheGoal();
  ASSERT_TRUE(WaitForGoal());
  EXPECT_EQ(game.Played(ShotFeedback::kCheerSound), 1u);
  EXPECT_EQ(game.Played(ShotFeedback::kNetSound), 1u);
  // Checked before another frame runs, while the whole burst is still alive.
  EXPECT_EQ(ConfettiAlive(), 4u * ShotFeedback::kConfettiPerColour);
  EXPECT_TRUE(Feedback().IsShaking());

  game.Step(6);  // a tenth of a second in: the net is stretched back, the camera off its rest
  platform::GameObject* net = platform::FindByName(ShotFeedback::kNetObjectName);
  ASSERT_NE(net, nullptr);
  EXPECT_GT(net->GetTransform().LocalScale().z, 1.2f);
  EXPECT_GT(glm::distance(Camera().followOffset, restingOffset), 0.01f);

  game.RunSeconds(1.0);
  EXPECT_FALSE(Feedback().IsShaking());
  // The comparison is exact, so the shake has to restore the saved offset itself; adding and
  // subtracting its swings could leave a rounding error. The net's scale is allowed a small
  // tolerance.
  EXPECT_EQ(Camera().followOffset, restingOffset) << "the shake puts the camera back exactly";
  EXPECT_NEAR(net->GetTransform().LocalScale().z, 1.0f, 1e-4f);
  EXPECT_FALSE(Word().GetGameObject().ActiveSelf()) << "a goal says neither SAVED! nor MISS!";
}

TEST_F(ShotFeedbackTest, KillingEveryTweenMidShakeStillPutsTheCameraBack) {
  game.BootAndSettle();
  const Vec3 restingOffset = Camera().followOffset;
  game.ShootIntoTheGoal();
  ASSERT_TRUE(WaitForGoal());
  // Three frames are about 0.05 s, well inside a shake that is still running after a tenth of a
  // second.
  game.Step(3);
  // The handler is called directly and not through a tap, so no extra frame passes between the
  // mid-shake moment and the stop.
  FeelHarness::Find<InGamePanel>().RestartButtonOnClick();  // stops every tween of the game
  // One frame is granted before the check, so the shake may notice the loss of its tween in its
  // next update.
  game.Step();
  EXPECT_FALSE(Feedback().IsShaking());
  EXPECT_EQ(Camera().followOffset, restingOffset);
}

TEST_F(ShotFeedbackTest, AMissSaysMissAndTheRefereeWhistlesOnceItIsJudged) {
  game.BootAndSettle();
  std::vector<bool> finished;
  auto watch = BallBehavior::ShootingFinished.SubscribeScoped([&](bool goal) { finished.push_back(goal); });
  game.ShootWide();
  // Waits for the verdict and not for the ball to pass the goal, because the word and the whistle
  // are expected once the shot is judged.
  ASSERT_TRUE(game.RunUntil([&] { return !finished.empty(); }, 8.0));
  EXPECT_EQ(finished, (std::vector<bool>{false}));
  EXPECT_TRUE(Word().GetGameObject().ActiveSelf());
  EXPECT_EQ(Word().GetText(), ShotFeedback::kMissWord);
  EXPECT_EQ(game.Played(ShotFeedback::kWhistleSound), 1u);
  EXPECT_EQ(game.Played(ShotFeedback::kCheerSound), 0u);
}

// Level 8's first keeper stands in the middle and leaps to a shot at the middle of the goal.
TEST_F(ShotFeedbackTest, AKeepersSaveSaysSavedNotMissAndHeCelebratesOnceBackOnHisFeet) {
  // Stored before the boot, so that the scene starts on the level with this keeper.
  platform::Preferences::SetInt("playerLevel", 8);
  game.BootAndSettle();
  bool saved = false;
  auto watchSave = GoalKeeperBehavior::BallSaved.SubscribeScoped([&] { saved = true; });
  std::vector<bool> finished;
  auto watch = BallBehavior::ShootingFinished.SubscribeScoped([&](bool goal) { finished.push_back(goal); });
  game.ShootIntoTheGoal();
  ASSERT_TRUE(game.RunUntil([&] { return saved; }, 4.0)) << "the keeper did not touch the shot";
  // The word and the celebrant are read one frame after the save, which gives the feedback time to
  // react to the event.
  game.Step();
  EXPECT_TRUE(Word().GetGameObject().ActiveSelf());
  EXPECT_EQ(Word().GetText(), ShotFeedback::kSavedWord);
  GoalKeeperBehavior* keeper = Feedback().Celebrant();
  ASSERT_NE(keeper, nullptr);
  ASSERT_TRUE(keeper->anim);
  // The celebrant is already chosen here but still in his dive, so the celebration has to wait
  // until he is on his feet.
  EXPECT_NE(keeper->anim->CurrentStateName(), ShotFeedback::kKeeperCelebrationState) << "not mid-dive";

  bool celebrated = false;
  ASSERT_TRUE(game.RunUntil(
      [&] {
        // The celebration may come and go between the save and the verdict, so each pass remembers
        // whether it has been seen. It is looked for before the verdict is tested, so the last
        // frame counts too.
        celebrated = celebrated || keeper->anim->CurrentStateName() == ShotFeedback::kKeeperCelebrationState;
        return !finished.empty();
      },
      4.0));
  EXPECT_EQ(finished, (std::vector<bool>{false}));
  EXPECT_TRUE(celebrated) << "back on his feet before the shot is judged, the keeper celebrates";
  // The verdict is false just as for a wide shot, so the feedback has to remember the save to keep
  // the word and hold back the whistle.
  EXPECT_EQ(Word().GetText(), ShotFeedback::kSavedWord) << "the save is not called a miss";
  EXPECT_EQ(game.Played(ShotFeedback::kWhistleSound), 0u);
}

TEST_F(ShotFeedbackTest, ThePraiseWordEndsWithItsSubLevel) {
  game.BootAndSettle();  // level 1: two sub-levels
  game.ShootIntoTheGoal();
  ASSERT_TRUE(WaitForGoal());
  game.Step();
  // The reference is used across the change of sub-level, which works because the word belongs to
  // the feedback and not to the level.
  platform::GameObject& praise = Feedback().complimentWord->GetGameObject();
  EXPECT_TRUE(praise.ActiveSelf());
  bool next = false;
  // Subscribed after the boot, so the loading of the first sub-level does not count as the next
  // one.
  auto watch = LevelController::SubLevelLoaded.SubscribeScoped([&] { next = true; });
  ASSERT_TRUE(game.RunUntil([&] { return next; }, 4.0));
  EXPECT_FALSE(praise.ActiveSelf()) << "the word is gone before sub-level 2 fades in";
  game.RunSeconds(1.0);
  EXPECT_FALSE(praise.ActiveSelf()) << "and no pending shrink brings it back";
}

}  // namespace
