// One shot in the real game scene: a drag from just in front of the ball to the middle of the goal
// mouth flies the ball along the drawn path into the goal, and the verdict comes 1.5 s after the
// first hit.
#include <gtest/gtest.h>

#include <vector>

#include "game/play/BallBehavior.h"
#include "game/play/ShootingController.h"
#include "platform/core/GameObject.h"
#include "platform/time/Time.h"
#include "tests/support/GameHarness.h"

namespace {

TEST(SampleSceneShot, ADragAtTheGoalIsFlownAndJudged) {
  ck::test::GameHarness game;
  ASSERT_TRUE(game.Boot());
  ASSERT_TRUE(game.WaitForClearScreen());
  platform::GameObject* ball = platform::FindWithTag("Ball");
  ASSERT_NE(ball, nullptr);
  platform::GameObject* goalMouth = platform::FindWithTag("ScoreDeterminator");
  ASSERT_NE(goalMouth, nullptr);

  std::vector<double> hits;
  std::vector<std::pair<double, bool>> verdicts;
  platform::Subscription onHit =
      BallBehavior::HitSomething.SubscribeScoped([&] { hits.push_back(platform::Time::ScaledTime()); });
  platform::Subscription onVerdict = BallBehavior::ShootingFinished.SubscribeScoped([&](bool goal) {
    verdicts.push_back({platform::Time::ScaledTime(), goal});
  });

  const platform::Vec3 from = ball->GetTransform().Position() + platform::Vec3(0, -0.4f, 1.5f);
  game.Drag(game.ScreenOf(from), game.ScreenOf(goalMouth->GetTransform().Position()));
  ASSERT_TRUE(game.RunUntil([&] { return !verdicts.empty(); }, 8.0));
  ASSERT_FALSE(hits.empty());
  EXPECT_NEAR(verdicts[0].first - hits[0], 1.5, 1.0 / 60 + 1e-6);
  EXPECT_TRUE(verdicts[0].second);
}

}  // namespace
