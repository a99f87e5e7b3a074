// The keeper and the camera in the real game: SampleScene on a level with a goalkeeper, shots drawn
// by screen positions through the real pointer routing, judged by the real flow.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "game/flow/LevelController.h"
#include "game/play/BallBehavior.h"
#include "game/play/GoalKeeperBehavior.h"
#include "game/play/ShootingController.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene3d/Camera.h"
#include "tests/support/GameHarness.h"

namespace {

using platform::Vec3;

class KeeperPlayTest : public ::testing::Test {
 protected:
  // Boots the game on the first level whose first sub-level has a keeper with all three areas.
  void BootOnKeeperLevel() {
    ASSERT_TRUE(game.Boot());
    const std::vector<std::string>& names = LevelController::instance()->Levels();
    const auto found = std::find(names.begin(), names.end(), "KeeperAwake");
    ASSERT_NE(found, names.end());
    level = static_cast<int>(found - names.begin()) + 1;
    game.Kill();
    platform::Preferences::SetInt("playerLevel", level);
    ASSERT_TRUE(game.Boot());
    ASSERT_TRUE(game.WaitForClearScreen());
    game.Step(20);
    keeper = platform::FindFirst<GoalKeeperBehavior>();
    ASSERT_NE(keeper, nullptr);
    ASSERT_EQ(keeper->keeperAreas.size(), 3u);
  }

  // A straight drag from just in front of the ball to a point of the goal mouth (x across from its
  // middle, y up from the ground); the verdict, and whether the keeper touched the ball.
  std::optional<bool> Shoot(float x, float y) {
    platform::GameObject* ball = platform::FindWithTag("Ball");
    auto* shooter = platform::FindFirst<ShootingController>();
    if (!ball || !shooter) return std::nullopt;
    const Vec3 mouth = shooter->gateBoxCollider->GetTransform().Position();
    const Vec3 front = mouth - Vec3(0, 0, shooter->gateBoxCollider->GetTransform().LossyScale().z / 2);
    const Vec3 start = ball->GetTransform().Position() + Vec3(0, -0.4f, 1.5f);
    const Vec3 target{mouth.x + x, y, front.z};
    std::optional<bool> verdict;
    platform::Subscription onVerdict =
        BallBehavior::ShootingFinished.SubscribeScoped([&](bool goal) { verdict = goal; });
    game.Drag(game.ScreenOf(start), game.ScreenOf(target));
    game.RunUntil([&] { return verdict.has_value(); }, 8.0);
    return verdict;
  }

  ck::test::GameHarness game;
  int level = 0;
  GoalKeeperBehavior* keeper = nullptr;
};

TEST_F(KeeperPlayTest, AShotAtTheKeepersAreaIsSavedAndTheLevelIsLost) {
  BootOnKeeperLevel();
  bool lost = false;
  platform::Subscription onEnd =
      LevelController::MainLevelCompleted.SubscribeScoped([&](bool won) { lost = !won; });
  int saves = 0;
  platform::Subscription onSave = GoalKeeperBehavior::BallSaved.SubscribeScoped([&] { ++saves; });

  const std::optional<bool> verdict = Shoot(1.4f, 1.0f);  // waist-high, inside his right-hand area
  ASSERT_TRUE(verdict.has_value());
  EXPECT_FALSE(*verdict);
  EXPECT_EQ(keeper->GetClosestArea(), 3);
  EXPECT_TRUE(keeper->HasSaved()) << "his body or a glove stopped it";
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(game.RunUntil([&] { return lost; }, 2.0)) << "a miss ends the main level";
}

TEST_F(KeeperPlayTest, TheSameLevelIsWonLowInTheFarCornerOutOfHisReach) {
  BootOnKeeperLevel();
  const std::optional<bool> verdict = Shoot(2.7f, 0.5f);
  ASSERT_TRUE(verdict.has_value());
  EXPECT_TRUE(*verdict);
  EXPECT_FALSE(keeper->HasSaved());
  EXPECT_EQ(keeper->GetClosestArea(), 3) << "he dived the right way, and could not reach it";
}

// Wherever the ball goes after the shot, the view stays over the pitch: the camera never goes past
// the goal region nor out over the side stands, nor up into the roofs.
TEST_F(KeeperPlayTest, TheCameraStaysOverThePitchWhateverTheBallDoes) {
  ASSERT_TRUE(game.Boot());
  ASSERT_TRUE(game.WaitForClearScreen());
  game.Step(10);
  platform::Camera* camera = platform::Camera::Main();
  ASSERT_NE(camera, nullptr);
  auto* shooter = platform::FindFirst<ShootingController>();
  ASSERT_NE(shooter, nullptr);
  const float goalLine = shooter->gateBoxCollider->GetTransform().Position().z;
  platform::GameObject* ball = platform::FindWithTag("Ball");
  ASSERT_NE(ball, nullptr);

  // High and wide: over the bar and the corner of the stand behind the goal.
  game.Drag(game.ScreenOf(ball->GetTransform().Position() + Vec3(0, -0.4f, 1.5f)), {520.0f, 950.0f});
  float furthest = -1e9f, widest = 0, highest = 0;
  float ballFurthest = -1e9f;
  for (int frame = 0; frame < 60 * 4; ++frame) {
    game.Step();
    const Vec3 at = camera->GetTransform().Position();
    furthest = std::max(furthest, at.z);
    widest = std::max(widest, std::abs(at.x));
    highest = std::max(highest, at.y);
    ballFurthest = std::max(ballFurthest, ball->GetTransform().Position().z);
  }
  EXPECT_GT(ballFurthest, goalLine) << "the ball went past the goal line";
  EXPECT_LT(furthest, goalLine - 8.0f);
  EXPECT_LT(widest, 6.0f);
  EXPECT_LT(highest, 7.0f);
}

}  // namespace
