// The render components load from scene files by name, with their fields; bad values fail the load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/ComponentRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/log/Log.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/MeshRenderer.h"
#include "platform/scene3d/Scene3dRegistration.h"
#include "platform/scene3d/TrailRenderer.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

// Each test gets its own temporary content folder and the scene3d component names registered, so
// that a type name in a scene file can become a component. The folder is a member, so it still
// exists while TearDown resets the scene manager that was pointed at it.
class Scene3dLoadingTest : public ck::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    RegisterScene3dComponents();
    SceneManager::SetContentRoot(content.Path());
  }
  void TearDown() override {
    SceneManager::Reset();
    EngineFixture::TearDown();
  }
  ck::test::TempDir content;
};

TEST_F(Scene3dLoadingTest, LoadsCameraMeshAndTrailFields) {
  content.Write("scenes/Pitch.json", R"({"objects":[
    {"id":"cam","name":"Main Camera","tag":"MainCamera","position":[0,4,-8],
     "components":[{"type":"Camera","fields":{"fieldOfView":45,"backgroundColor":[0.1,0.2,0.3,1]}}]},
    {"id":"ball","name":"Ball","components":[
      {"type":"MeshRenderer","fields":{"primitive":"Sphere","material":"Unlit","color":[1,0,0,0.5],"blobShadow":true}},
      {"type":"TrailRenderer","fields":{"time":0.25,"startWidth":0.4}}]}]})");
  ASSERT_TRUE(SceneManager::LoadScene("Pitch"));
  Camera* camera = Camera::Main();
  ASSERT_NE(camera, nullptr);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 45.0f);
  EXPECT_EQ(camera->backgroundColor, (Color{0.1f, 0.2f, 0.3f, 1.0f}));
  // An assertion, because the next line reads element 0.
  ASSERT_EQ(MeshRenderer::AllEnabled().size(), 1u);
  const MeshRenderer& ball = *MeshRenderer::AllEnabled()[0];
  EXPECT_EQ(ball.primitive, PrimitiveKind::Sphere);
  EXPECT_EQ(ball.material, MaterialKind::Unlit);
  // No field in the file asks for transparency; it has to follow from the loaded values, here a
  // color with alpha 0.5.
  EXPECT_TRUE(ball.IsTransparent());
  EXPECT_TRUE(ball.blobShadow);
  EXPECT_FLOAT_EQ(ball.GetComponent<TrailRenderer>()->startWidth, 0.4f);
}

TEST_F(Scene3dLoadingTest, UnknownPrimitiveOrMaterialFailsTheLoad) {
  // An unknown name, a number where a name belongs, and an unknown name in the other field.
  for (const char* fields : {R"({"primitive":"Teapot"})", R"({"primitive":3})", R"({"material":"Shiny"})"}) {
    SCOPED_TRACE(fields);
    content.Write("scenes/Bad.json", std::string(R"({"objects":[{"id":"a","name":"A","components":[)") +
                                         R"({"type":"MeshRenderer","fields":)" + fields + "}]}]}");
    // Made anew each round, so an error logged for an earlier case can't satisfy the check for
    // this one.
    LogCapture capture;
    EXPECT_FALSE(SceneManager::LoadScene("Bad"));
    EXPECT_TRUE(capture.Contains(LogChannel::Error, "MeshRenderer"));
  }
  EXPECT_TRUE(MeshRenderer::AllEnabled().empty());
}

// The list keeps the order in which renderers became enabled through any mix of enabling, disabling
// and destroying, also after most of it has gone at once (a stadium swapped out).
TEST_F(Scene3dLoadingTest, EnabledRenderersKeepTheirOrderThroughDisablesAndMassRemovals) {
  std::vector<MeshRenderer*> made;
  for (int i = 0; i < 300; ++i)
    made.push_back(&GameObject::Create("R" + std::to_string(i)).AddComponent<MeshRenderer>());
  std::vector<MeshRenderer*> expected = made;
  // The model is a plain vector: erasing by pointer leaves the order of the others as it was.
  const auto remove = [&expected](MeshRenderer* renderer) { std::erase(expected, renderer); };

  made[5]->SetEnabled(false);
  remove(made[5]);
  // Here the object is switched off, not the renderer, and the renderer must leave the list all
  // the same.
  made[7]->GetGameObject().SetActive(false);
  remove(made[7]);
  EXPECT_EQ(MeshRenderer::AllEnabled(), expected);
  made[5]->SetEnabled(true);  // back at the end
  expected.push_back(made[5]);
  for (int i = 20; i < 260; ++i) {  // most of the list in one go
    Destroy(made[i]->GetGameObject());
    remove(made[i]);
  }
  made[7]->GetGameObject().SetActive(true);
  expected.push_back(made[7]);
  // Checked before the Step, so destroyed renderers must leave at once. 60 remain: 0-4, 6, 8-19
  // and 260-299 in their old order, then 5 and 7.
  EXPECT_EQ(MeshRenderer::AllEnabled(), expected);
  Step();
  // Walks a copy, since remove erases from expected and would invalidate the loop's iterators.
  for (MeshRenderer* renderer : std::vector<MeshRenderer*>(expected)) {
    renderer->SetEnabled(false);
    remove(renderer);
  }
  EXPECT_TRUE(MeshRenderer::AllEnabled().empty());
}

}  // namespace
}  // namespace platform
