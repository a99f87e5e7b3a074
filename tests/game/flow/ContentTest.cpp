// The shipped scene and level templates keep the promises the code relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/flow/LevelController.h"
#include "game/flow/UpgradeController.h"
#include "game/play/BallBehavior.h"
#include "game/play/ShootingController.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/log/Log.h"
#include "platform/spline/BezierSpline.h"
#include "tests/support/GameHarness.h"

namespace {

// Loads the real scene and each listed level template and checks them for the shape other code
// assumes. The upgrade test reads the tables from the booted scene's controller. The level test
// creates each template beside the running game, inspects it sub-level by sub-level and removes it
// again. It tallies features over the whole list, since no single level has to have them all.
class ContentTest : public ::testing::Test {
 protected:
  ck::test::GameHarness game;
};

TEST_F(ContentTest, UpgradeTablesHaveTenLevelsRisingPricesAndUsableEffects) {
  ASSERT_TRUE(game.Boot());
  UpgradeController* upgrades = Singleton<UpgradeController>::instance();
  ASSERT_NE(upgrades, nullptr);
  for (const auto* table : {&upgrades->income, &upgrades->ballSpeed}) {
    ASSERT_GE(table->size(), 10u);
    for (size_t i = 1; i < table->size(); ++i) {
      EXPECT_GT((*table)[i].price, (*table)[i - 1].price) << "entry " << i;
      EXPECT_GT((*table)[i].coef, (*table)[i - 1].coef) << "entry " << i;
    }
  }
  for (const auto& entry : upgrades->income) EXPECT_EQ(entry.coef, std::trunc(entry.coef)) << "whole coins";
  for (const auto& entry : upgrades->ballSpeed) {
    // At 6 units a second 15 units take 2.5 seconds, at 20 they take 0.75.
    EXPECT_GE(entry.coef, 6.0f);
    EXPECT_LE(entry.coef, 20.0f) << "a shot of about 15 units stays readable";
  }
}

TEST_F(ContentTest, EveryListedLevelLoadsWithOnlyItsFirstSubLevelShown) {
  ASSERT_TRUE(game.Boot());
  LevelController* controller = Singleton<LevelController>::instance();
  ASSERT_GE(controller->Levels().size(), 3u);
  int withThreeSubLevels = 0, withPickups = 0, withScoreTarget = 0, withOne = 0;
  for (const std::string& name : controller->Levels()) {
    SCOPED_TRACE(name);
    // Opened before the template is created, so load errors are caught, and anew for each level,
    // so they are counted per level.
    platform::LogCapture log;
    platform::GameObject* level =
        platform::Instantiate(std::string(LevelController::kLevelResourcePrefix) + name);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(log.Count(platform::LogChannel::Error), 0u);
    auto* behaviour = level->GetComponent<LevelBehaviour>();
    ASSERT_NE(behaviour, nullptr);
    ASSERT_FALSE(behaviour->subLevels.empty());
    for (size_t i = 0; i < behaviour->subLevels.size(); ++i) {
      const SubLevel& sub = behaviour->subLevels[i];
      EXPECT_EQ(sub.subLevelNo, static_cast<int>(i + 1));
      ASSERT_TRUE(sub.subLevelObjects);
      EXPECT_EQ(sub.subLevelObjects->ActiveSelf(), i == 0);
      platform::GameObject& group = *sub.subLevelObjects;
      // The true argument takes in inactive objects; without it every sub-level after the first
      // would seem to have no ball.
      EXPECT_EQ(group.GetComponentsInChildren<BallBehavior>(true).size(), 1u);
      EXPECT_EQ(group.GetComponentsInChildren<ShootingController>(true).size(), 1u);
      auto splines = group.GetComponentsInChildren<platform::BezierSpline>(true);
      ASSERT_EQ(splines.size(), 1u);
      EXPECT_EQ(splines[0]->Count(), 3u);
      bool coins = false, target = false;
      for (auto* t : group.GetComponentsInChildren<platform::Component>(true)) {
        // An object with several components is visited several times, so these are flags and not
        // counts.
        coins = coins || t->GetGameObject().CompareTag("Collectable");
        target = target || t->GetGameObject().Name() == "ScoreTarget";
      }
      // A bool adds 0 or 1, so this counts a sub-level only when it has both; the two tallies
      // after the loop count levels.
      withPickups += coins && target;
      withScoreTarget += target;
    }
    withThreeSubLevels += behaviour->subLevels.size() == 3;
    withOne += behaviour->subLevels.size() == 1;
    platform::Destroy(*level);
    // Lets the removal finish before the next level is created.
    game.Step();
  }
  EXPECT_GE(withOne, 1);
  EXPECT_GE(withThreeSubLevels, 1);
  EXPECT_GE(withPickups, 1) << "a sub-level with pickups and a score target";
  EXPECT_GE(withScoreTarget, 1);
}

}  // namespace
