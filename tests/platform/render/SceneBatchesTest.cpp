// How the scene is grouped into draw calls, checked without a GL context.
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SceneBatches.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/ParticleSystem.h"
#include "platform/scene3d/TrailRenderer.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

// Puts a camera at z = -10, looking towards larger z, into a fresh scene. Tests add objects and
// then inspect what SceneBatches::Build collects from that scene, so nothing has to be passed to
// it but the camera.
class SceneBatchesTest : public ck::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    RenderSettings::Reset();
    GameObject& object = GameObject::Create("Camera");
    object.GetTransform().SetPosition({0, 2, -10});
    camera = &object.AddComponent<Camera>();
  }

  // The object goes into the current scene, which owns it; the returned reference is valid until
  // that object is released.
  MeshRenderer& Add(PrimitiveKind kind, Vec3 position, Color color = Color{1.0f},
                    MaterialKind material = MaterialKind::Lit) {
    GameObject& object = GameObject::Create("Thing");
    object.GetTransform().SetPosition(position);
    auto& renderer = object.AddComponent<MeshRenderer>();
    renderer.primitive = kind;
    renderer.color = color;
    renderer.material = material;
    return renderer;
  }

  Camera* camera = nullptr;
};

TEST_F(SceneBatchesTest, OpaqueInstancesShareABatchPerMeshAndMaterialWhateverTheirColour) {
  for (int i = 0; i < 150; ++i)
    Add(PrimitiveKind::Box, {i * 0.1f, 0, 0}, Color{i / 150.0f, 0.5f, 0.2f, 1.0f});
  for (int i = 0; i < 40; ++i) Add(PrimitiveKind::Sphere, {0, i * 0.1f, 0});
  Add(PrimitiveKind::Sphere, {0, 0, 3}, Color{1.0f}, MaterialKind::Unlit);
  const SceneBatches batches = SceneBatches::Build(*camera);
  // Lit boxes, lit spheres and the unlit sphere: 150 + 40 + 1 = 191 instances in three batches.
  // Colour is stored per instance, so it does not split a batch.
  EXPECT_EQ(batches.opaque.size(), 3u);
  EXPECT_EQ(batches.DrawCalls(), 3);
  EXPECT_EQ(batches.InstanceCount(), 191u);
  // Instances keep the order in which they were added, so the last box is at index 149.
  EXPECT_EQ(batches.opaque[0].instances[149].color.r, 149 / 150.0f);
}

TEST_F(SceneBatchesTest, TransparentOnesGoBackToFrontAndOnlyNeighboursShareABatch) {
  const Color glass{1, 1, 1, 0.5f};
  Add(PrimitiveKind::Box, {0, 0, 10}, glass);  // farthest
  Add(PrimitiveKind::Box, {0, 0, 8}, glass);
  Add(PrimitiveKind::Sphere, {0, 0, 5}, glass);
  Add(PrimitiveKind::Box, {0, 0, 0}, glass);            // nearest
  Add(PrimitiveKind::Box, {0, 0, 1}, {1, 1, 1, 0.0f});  // invisible: skipped
  const SceneBatches batches = SceneBatches::Build(*camera);
  // From the camera the depths are 20, 18, 15 and 10. The two far boxes are neighbours and share a
  // batch, but the sphere separates them from the near box. Joining all three boxes would draw the
  // near one before the sphere behind it, and blending depends on that order.
  ASSERT_EQ(batches.transparent.size(), 3u);
  EXPECT_EQ(batches.transparent[0].instances.size(), 2u);
  // Column 3 of the model matrix holds the translation, so this reads the object's position.
  EXPECT_EQ(batches.transparent[0].instances[0].model[3].z, 10.0f);
  EXPECT_EQ(batches.transparent[1].mesh, Mesh::Primitive(PrimitiveKind::Sphere));
  EXPECT_EQ(batches.transparent[2].instances[0].model[3].z, 0.0f);
  EXPECT_TRUE(batches.opaque.empty());
}

TEST_F(SceneBatchesTest, HiddenDisabledAndDestroyedRenderersAreNotDrawn) {
  MeshRenderer& hidden = Add(PrimitiveKind::Box, {0, 0, 0});
  MeshRenderer& disabled = Add(PrimitiveKind::Box, {1, 0, 0});
  MeshRenderer& destroyed = Add(PrimitiveKind::Box, {2, 0, 0});
  MeshRenderer& none = Add(PrimitiveKind::None, {3, 0, 0});
  Add(PrimitiveKind::Box, {4, 0, 0});
  hidden.GetGameObject().SetActive(false);
  disabled.SetEnabled(false);
  Destroy(destroyed.GetGameObject());
  (void)none;
  // Of five renderers just the last one counts. The destroyed one is already left out here, before
  // the step that releases it.
  EXPECT_EQ(SceneBatches::Build(*camera).InstanceCount(), 1u);
  Step();  // the destroyed object is released
  EXPECT_EQ(SceneBatches::Build(*camera).InstanceCount(), 1u);
}

// The four spheres cover the range of heights: resting on the ground, raised, too high to leave a
// shadow, and below the ground. The first two produce blobs.
TEST_F(SceneBatchesTest, BlobShadowsLieOnTheGroundAndFadeWithHeight) {
  MeshRenderer& low = Add(PrimitiveKind::Sphere, {0, 0.5f, 0});
  MeshRenderer& high = Add(PrimitiveKind::Sphere, {2, 2.5f, 0});
  MeshRenderer& tooHigh = Add(PrimitiveKind::Sphere, {4, 10.0f, 0});
  MeshRenderer& buried = Add(PrimitiveKind::Sphere, {6, -3.0f, 0});
  for (MeshRenderer* r : {&low, &high, &tooHigh, &buried}) r->blobShadow = true;
  const SceneBatches batches = SceneBatches::Build(*camera);
  ASSERT_EQ(batches.shadows.size(), 2u);
  EXPECT_EQ(batches.shadows[0].center, (Vec3{0, 0, 0}));
  // A sphere of diameter 1 centred at 0.5 touches the ground, so its shadow has the full strength.
  EXPECT_NEAR(batches.shadows[0].alpha, RenderSettings::Current().shadowStrength, 1e-5f);
  EXPECT_LT(batches.shadows[1].alpha, batches.shadows[0].alpha);
  EXPECT_GT(batches.shadows[1].radius, batches.shadows[0].radius)
      << "a higher object casts a wider, softer blob";
  EXPECT_EQ(batches.DrawCalls(), 2) << "spheres and all shadows";
}

TEST_F(SceneBatchesTest, TrailsAndParticlesAreOneDrawEach) {
  for (int t = 0; t < 3; ++t) {
    GameObject& object = GameObject::Create("Trail");
    // Well below the 0.1 moved per step, so every step adds a point: four points make three
    // segments.
    object.AddComponent<TrailRenderer>().minVertexDistance = 0.01f;
    for (int i = 0; i < 4; ++i) {
      object.GetTransform().SetPosition({static_cast<float>(t), 0.1f * i, 0});
      Step();
    }
  }
  // Created after the last step, so the 40 particles below are what two new systems show without
  // having been advanced.
  GameObject::Create("Sparks").AddComponent<ParticleSystem>();
  GameObject::Create("More sparks").AddComponent<ParticleSystem>();
  const SceneBatches batches = SceneBatches::Build(*camera);
  EXPECT_EQ(batches.trailTriangles.size(), 3u * 3u * 6u) << "three segments per trail, two triangles each";
  EXPECT_EQ(batches.particles.size(), 40u);
  // All trails share one draw and all particles another, however many objects they come from.
  EXPECT_EQ(batches.DrawCalls(), 2);
}

TEST_F(SceneBatchesTest, NullRendererCountsTheFrameAtTheRenderPhase) {
  for (int i = 0; i < 10; ++i) Add(PrimitiveKind::Box, {i * 1.0f, 0, 0});
  // The subscription lasts as long as this variable, so it has to be kept for the frames below to
  // contain any UI.
  auto ui = UiBatch::Collect().SubscribeScoped([](UiBatch& batch) {
    batch.Quad({});
    batch.Text({.text = "12"});
  });
  // Once installed, the renderer is run by the step itself; the test never calls RenderFrame.
  RenderSystem::Install(std::make_unique<NullRenderer>());
  Step(3);
  const FrameStats stats = RenderSystem::LastStats();
  EXPECT_EQ(stats.frames, 3);
  EXPECT_EQ(stats.sceneDrawCalls, 1);
  EXPECT_EQ(stats.uiDrawCalls, 2) << "the white quad, then the glyphs";
  // One draw for the ten boxes plus two for the UI.
  EXPECT_EQ(stats.drawCalls, 3);
  EXPECT_EQ(stats.meshInstances, 10u);
  EXPECT_NEAR(stats.framesPerSecond, 60.0f, 0.5f);
  RenderSystem::Uninstall();
  Step();
  // Uninstalling clears the statistics, and a further step without a renderer adds no frame.
  EXPECT_EQ(RenderSystem::LastStats().frames, 0);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST_F(SceneBatchesTest, AFrameOverTheDrawCallBudgetIsReportedOnce) {
  // Transparent objects of alternating meshes cannot share batches: one draw each.
  for (int i = 0; i < Renderer::kDrawCallBudget + 1; ++i) {
    Add(i % 2 ? PrimitiveKind::Box : PrimitiveKind::Sphere, {0, 0, static_cast<float>(i)}, {1, 1, 1, 0.5f});
  }
  LogCapture capture;
  NullRenderer renderer;
  renderer.RenderFrame();
  renderer.RenderFrame();
  EXPECT_EQ(renderer.Stats().drawCalls, Renderer::kDrawCallBudget + 1);
  // Both frames exceed the budget, but the renderer warns just the first time.
  EXPECT_EQ(capture.Texts(LogChannel::Warning).size(), 1u);
}

}  // namespace
}  // namespace platform
