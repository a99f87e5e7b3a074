// The shipped scene, level and environment templates as the game plays them: the interface in the
// scene is the one of the interface file, scenery never takes part in a shot, a finished flight goes on
// at the pace of its path, and every level fits the frame's draw-call budget by day and by night.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/flow/EnvironmentController.h"
#include "game/flow/LevelController.h"
#include "game/play/ActorRegistration.h"
#include "game/play/BallBehavior.h"
#include "game/play/ShootingController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/SceneManager.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/spline/BezierSpline.h"
#include "tests/support/GameHarness.h"

namespace {

nlohmann::json ReadContent(const std::string& relative) {
  std::ifstream in(platform::SceneManager::ContentRoot() / relative);
  EXPECT_TRUE(in.good()) << relative;
  return nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
}

TEST(ShippedContent, TheSceneCarriesTheInterfaceFileUnchanged) {
  const nlohmann::json scene = ReadContent("scenes/SampleScene.json");
  const nlohmann::json interface = ReadContent("ui/GameInterface.json");
  ASSERT_TRUE(scene.contains("objects"));
  ASSERT_TRUE(interface.contains("objects"));
  ASSERT_EQ(interface["objects"].size(), 1u);
  const nlohmann::json& root = interface["objects"][0];
  const auto copies = std::count(scene["objects"].begin(), scene["objects"].end(), root);
  EXPECT_EQ(copies, 1)
      << "regenerate the scene after an interface change: python3 tools/contentgen/contentgen.py";
}

class ShippedContentTest : public ::testing::Test {
 protected:
  static LevelController& Controller() { return *Singleton<LevelController>::instance(); }

  ck::test::GameHarness game;
};

// Colliders a shot may meet: the tagged play pieces, and the untagged ground and goal mouth, which
// lie on the layer the end-of-shot checks ignore; and the volumes only the actors feel (save areas,
// breakable props), triggers on the layer no ray sees. Any other collider is scenery that would
// deflect the ball or catch a drag.
TEST_F(ShippedContentTest, OnlyThePiecesAShotPlaysAgainstHaveColliders) {
  ASSERT_TRUE(game.Boot());
  const std::set<std::string> playTags = {
      "Ball", "PhysicalObject", "ScoreDeterminator", "BackgroundRayLimit", "Collectable", "WalkerBorder"};
  std::vector<std::string> templates;
  for (const std::string& name : Controller().Levels()) {
    templates.push_back(std::string(LevelController::kLevelResourcePrefix) + name);
  }
  const size_t levelCount = templates.size();
  auto* environments = platform::FindFirst<EnvironmentController>();
  ASSERT_NE(environments, nullptr);
  ASSERT_GE(environments->environments.size(), 2u) << "a day and a night stadium";
  for (const Environment& environment : environments->environments)
    templates.push_back(environment.environmentObject);

  for (size_t t = 0; t < templates.size(); ++t) {
    SCOPED_TRACE(templates[t]);
    platform::LogCapture log;
    platform::GameObject* root = platform::Instantiate(templates[t]);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(log.Count(platform::LogChannel::Error), 0u);
    const auto colliders = root->GetComponentsInChildren<platform::Collider>(true);
    if (t >= levelCount) {
      EXPECT_TRUE(colliders.empty()) << "an environment is scenery only";
    }
    for (const platform::Collider* collider : colliders) {
      const platform::GameObject& object = collider->GetGameObject();
      SCOPED_TRACE(object.Name());
      const bool actorVolume = collider->isTrigger && object.Layer() == kIgnoreRaycastLayer;
      EXPECT_TRUE(playTags.count(object.Tag()) > 0 || object.Layer() == platform::Layers::kIgnoreAtEnd ||
                  actorVolume);
      if (object.CompareTag("BackgroundRayLimit")) {
        EXPECT_TRUE(collider->isTrigger) << "it ends a flight as a miss";
      }
    }
    platform::Destroy(*root);
    game.Step();
  }
}

// The body takes over from the path when the flight ends; at five times the path's pace (the old
// setting) the ball shot away from where it was drawn.
TEST_F(ShippedContentTest, AFinishedFlightGoesOnAtThePaceOfItsPath) {
  ASSERT_TRUE(game.Boot());
  ASSERT_TRUE(game.WaitForClearScreen());
  game.Step(2);
  platform::GameObject* ball = platform::FindWithTag("Ball");
  ASSERT_NE(ball, nullptr);
  auto* behaviour = ball->GetComponent<BallBehavior>();
  auto* body = ball->GetComponent<platform::Rigidbody>();
  ASSERT_NE(behaviour, nullptr);
  ASSERT_NE(body, nullptr);
  platform::GameObject* goalMouth = platform::FindWithTag("ScoreDeterminator");
  ASSERT_NE(goalMouth, nullptr);
  bool judged = false;
  platform::Subscription verdict =
      BallBehavior::ShootingFinished.SubscribeScoped([&](bool) { judged = true; });

  const platform::Vec3 from = ball->GetTransform().Position() + platform::Vec3(0, -0.4f, 1.5f);
  game.Drag(game.ScreenOf(from), game.ScreenOf(goalMouth->GetTransform().Position()));
  float fastest = 0.0f;
  ASSERT_TRUE(game.RunUntil(
      [&] {
        fastest = std::max(fastest, glm::length(body->Velocity()));
        return judged;
      },
      8.0));
  EXPECT_GT(fastest, 0.5f * behaviour->speed) << "the ball flew";
  // Gravity adds a little after the path ends; nothing else may speed the ball up.
  EXPECT_LT(fastest, 1.5f * behaviour->speed);
}

// A later sub-level wakes when it is shown, and its ball and shooter take the path that is shown then:
// a sub-level whose path woke after its ball left that ball without a path, and its shot never flew.
TEST_F(ShippedContentTest, EverySubLevelShootsAlongItsOwnPath) {
  platform::Preferences::SetInt("playerLevel", 2);  // the three-shot level
  ASSERT_TRUE(game.Boot());
  ASSERT_TRUE(game.WaitForClearScreen());
  const size_t count = Controller().CurrentLevel->subLevels.size();
  ASSERT_GE(count, 2u);
  for (size_t sub = 1; sub <= count; ++sub) {
    SCOPED_TRACE(sub);
    if (sub > 1) {
      BallBehavior::ShootingFinished.Invoke(true);
      game.Step();
      ASSERT_TRUE(game.WaitForClearScreen());
    }
    platform::GameObject& shown = *Controller().CurrentSubLevel.subLevelObjects;
    ASSERT_TRUE(shown.ActiveInHierarchy());
    auto* path = shown.GetComponentInChildren<platform::BezierSpline>();
    auto* ball = shown.GetComponentInChildren<BallBehavior>();
    auto* shooter = shown.GetComponentInChildren<ShootingController>();
    ASSERT_TRUE(path && ball && shooter);
    EXPECT_EQ(ball->spline.Get(), path);
    EXPECT_EQ(shooter->shootingPath.Get(), path);
  }
}

TEST_F(ShippedContentTest, TheSecondShotOfALevelFlies) {
  platform::Preferences::SetInt("playerLevel", 2);
  ASSERT_TRUE(game.Boot());
  ASSERT_TRUE(game.WaitForClearScreen());
  BallBehavior::ShootingFinished.Invoke(true);
  game.Step();
  ASSERT_TRUE(game.WaitForClearScreen());
  game.Step(2);
  platform::GameObject* ball = platform::FindWithTag("Ball");
  platform::GameObject* goalMouth = platform::FindWithTag("ScoreDeterminator");
  ASSERT_TRUE(ball && goalMouth);
  ASSERT_TRUE(ball->GetTransform().IsChildOf(Controller().CurrentSubLevel.subLevelObjects->GetTransform()));
  std::vector<bool> verdicts;
  platform::Subscription verdict =
      BallBehavior::ShootingFinished.SubscribeScoped([&](bool goal) { verdicts.push_back(goal); });
  const platform::Vec3 from = ball->GetTransform().Position() + platform::Vec3(0, -0.4f, 1.5f);
  game.Drag(game.ScreenOf(from), game.ScreenOf(goalMouth->GetTransform().Position()));
  ASSERT_TRUE(game.RunUntil([&] { return !verdicts.empty(); }, 8.0))
      << "the ball stayed at z " << ball->GetTransform().Position().z;
  EXPECT_TRUE(verdicts[0]);
}

TEST_F(ShippedContentTest, EveryLevelFitsTheDrawCallBudgetByDayAndByNight) {
  // Builds every frame as the window would, without drawing; removed again whatever the outcome.
  struct NullRendering {
    NullRendering() { platform::RenderSystem::Install(std::make_unique<platform::NullRenderer>()); }
    ~NullRendering() { platform::RenderSystem::Uninstall(); }
  } rendering;
  struct Case {
    int level;
    const char* environment;
  };
  // Every template once, in the stadium its place in the list shows it in, and a few again at night.
  std::vector<Case> cases;
  {
    ASSERT_TRUE(game.Boot());
    const int count = static_cast<int>(Controller().Levels().size());
    for (int level = 1; level <= count; ++level) {
      cases.push_back({level, level < EnvironmentController::kSecondEnvironmentFromLevel
                                  ? "Environment_Meadow"
                                  : "Environment_Night"});
    }
    // On the second pass the first four templates come back, by night.
    for (int level = 2 * count - 3; level <= 2 * count; ++level)
      cases.push_back({level, "Environment_Night"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    game.Kill();
    platform::Preferences::SetInt("playerLevel", c.level);
    ASSERT_TRUE(game.Boot());
    ASSERT_TRUE(game.WaitForClearScreen());
    game.Step(3);
    ASSERT_NE(platform::FindByName(c.environment), nullptr);
    const platform::FrameStats stats = platform::RenderSystem::LastStats();
    EXPECT_GT(stats.sceneDrawCalls, 0);
    EXPECT_LE(stats.drawCalls, platform::Renderer::kDrawCallBudget)
        << stats.sceneDrawCalls << " scene and " << stats.uiDrawCalls << " interface draw calls";
  }
}

}  // namespace
