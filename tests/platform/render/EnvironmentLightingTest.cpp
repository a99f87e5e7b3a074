/*
 * Checks that an environment object replaces the global light settings while it is active, and
 * that the earlier ones return when it is hidden or destroyed. The fixture writes the environment
 * as JSON under a temporary content root, and the test instantiates it by its path without the
 * extension. The render settings are global, so they are reset on both sides of the test.
 */
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/render/RenderRegistration.h"
#include "platform/render/RenderSettings.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempDir.h"

namespace {

using platform::Color;
using platform::RenderSettings;

class EnvironmentLightingTest : public ck::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    platform::RegisterRenderComponents();
    RenderSettings::Reset();
    content.Write("Environments/Night.json", R"({"objects":[{"id":"night","name":"Night","components":[
      {"type":"EnvironmentLighting","fields":{"lightColor":[0.3,0.35,0.6,1],"ambientColor":[0.1,0.1,0.2,1],
       "lightDirection":[0,-1,0],"shadowStrength":0.7}}]}]})");
    platform::SceneManager::SetContentRoot(content.Path());
  }
  void TearDown() override {
    EngineFixture::TearDown();
    RenderSettings::Reset();
  }
  ck::test::TempDir content;
};

TEST_F(EnvironmentLightingTest, AnEnvironmentLightsTheSceneWhileItIsShownAndGivesTheLightBack) {
  // Copied before the environment appears, since the settings it is read from are about to change.
  const Color dayLight = RenderSettings::Current().lightColor;
  platform::GameObject* night = platform::Instantiate("Environments/Night");
  ASSERT_NE(night, nullptr);
  EXPECT_EQ(RenderSettings::Current().lightColor, Color(0.3f, 0.35f, 0.6f, 1.0f));
  EXPECT_FLOAT_EQ(RenderSettings::Current().shadowStrength, 0.7f);

  night->SetActive(false);
  EXPECT_EQ(RenderSettings::Current().lightColor, dayLight);
  night->SetActive(true);
  EXPECT_EQ(RenderSettings::Current().ambientColor, Color(0.1f, 0.1f, 0.2f, 1.0f));

  platform::Destroy(*night);
  // The object is released during a step, so the light is checked after one.
  Step();
  EXPECT_EQ(RenderSettings::Current().lightColor, dayLight);
}

}  // namespace
