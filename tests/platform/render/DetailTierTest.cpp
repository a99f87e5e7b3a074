// Which tier of a round primitive is drawn: by its size in the render target, with hysteresis, and
// what that does to the triangles of a frame (through the null renderer, no GL context needed).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/GameObject.h"
#include "platform/render/DetailTier.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneBatches.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/Screen.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

TEST(DetailTierTest, TheTierFollowsTheDiameterAndKeepsStillNearABoundary) {
  struct Case {
    float pixels;
    int previous;  // -1: first seen
    int tier;
  };
  const float kInfinity = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      // First seen: the plain ranges, [64, inf) [32, 64) [14, 32) [0, 14).
      {kInfinity, -1, 0},
      {500, -1, 0},
      {64, -1, 0},
      {63.9f, -1, 1},
      {32, -1, 1},
      {31.9f, -1, 2},
      {14, -1, 2},
      {13.9f, -1, 3},
      {1, -1, 3},
      {0, -1, 3},
      // Hovering just past a boundary keeps the tier it had...
      {58, 0, 0},
      {55, 0, 0},
      {70, 1, 1},
      {28, 1, 1},
      {36, 2, 2},
      {12.5f, 2, 2},
      {15.5f, 3, 3},
      // ...until it is well past it, then it takes the plain tier at once, however far that is.
      {54, 0, 1},
      {74, 1, 0},
      {27, 1, 2},
      {37, 2, 1},
      {11.8f, 2, 3},
      {16.2f, 3, 2},
      {3, 0, 3},
      {200, 3, 0},
      // Nonsense before (a tier that does not exist) counts as first seen.
      {40, 7, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetailTier::Choose(c.pixels, c.previous), c.tier)
        << c.pixels << " px, " << c.previous << " before";
  }
}

TEST(DetailTierTest, SmallPartsTakeTheirSmallFormBelowTheirSizeAndKeepStillNearIt) {
  struct Case {
    float pixels;
    bool wasSmall;
    bool small;
  };
  const float kBelow = DetailTier::kSmallPartBelow;
  const Case cases[] = {
      {0, false, true},
      {kBelow * 0.8f, false, true},
      {kBelow * 0.9f, false, false},  // near the size from above: still whole
      {kBelow * 0.9f, true, true},
      {kBelow * 1.1f, true, true},  // near it from below: still small
      {kBelow * 1.2f, true, false},
      {std::numeric_limits<float>::infinity(), true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetailTier::ChooseSmall(c.pixels, c.wasSmall), c.small)
        << c.pixels << " px, small before: " << c.wasSmall;
  }
}

class DetailTierFrameTest : public ck::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    RenderSettings::Reset();
    Screen::Reset();
    GameObject& eye = GameObject::Create("Camera");
    eye.GetTransform().SetPosition({0, 0, 0});  // looking along +z
    camera = &eye.AddComponent<Camera>();
  }
  void TearDown() override {
    Screen::Reset();
    EngineFixture::TearDown();
  }

  MeshRenderer& Add(PrimitiveKind kind, Vec3 position, Vec3 scale = Vec3(1.0f)) {
    GameObject& object = GameObject::Create("Round");
    object.GetTransform().SetLocalPosition(position);
    object.GetTransform().SetLocalScale(scale);
    auto& renderer = object.AddComponent<MeshRenderer>();
    renderer.primitive = kind;
    return renderer;
  }

  const FrameStats& Frame() {
    renderer.RenderFrame();
    return renderer.Stats();
  }

  Camera* camera = nullptr;
  NullRenderer renderer;
};

TEST_F(DetailTierFrameTest, TheDiameterIsTheRoundWidthAtItsDepthInRenderPixels) {
  // 60 degrees of view over 960 pixels: one unit at ten units' depth is 960 / (2 tan 30) / 10 px.
  const float perUnitAtTen = 960.0f / (2.0f * std::tan(glm::radians(30.0f))) / 10.0f;
  auto diameter = [&](PrimitiveKind kind, Vec3 position, Vec3 scale, int height) {
    const Mat4 model = glm::scale(glm::translate(Mat4(1.0f), position), scale);
    return DetailTier::ProjectedDiameter(kind, model, *camera, height);
  };
  EXPECT_NEAR(diameter(PrimitiveKind::Sphere, {0, 0, 10}, Vec3(1), 960), perUnitAtTen, 0.01f);
  EXPECT_NEAR(diameter(PrimitiveKind::Sphere, {0, 0, 10}, Vec3(1), 480), perUnitAtTen / 2, 0.01f)
      << "half the render height, half the pixels";
  EXPECT_NEAR(diameter(PrimitiveKind::Sphere, {3, 2, 20}, Vec3(1), 960), perUnitAtTen / 2, 0.01f)
      << "depth along the view, not the distance";
  EXPECT_NEAR(diameter(PrimitiveKind::Capsule, {0, 0, 10}, {1, 4, 1}, 960), perUnitAtTen, 0.01f)
      << "a long capsule is as round as a short one";
  EXPECT_NEAR(diameter(PrimitiveKind::Cylinder, {0, 0, 10}, {0.5f, 1, 2}, 960), 2 * perUnitAtTen, 0.01f);
  EXPECT_NEAR(diameter(PrimitiveKind::Sphere, {0, 0, 10}, {1, 3, 1}, 960), 3 * perUnitAtTen, 0.01f);
  EXPECT_TRUE(std::isinf(diameter(PrimitiveKind::Sphere, {0, 0, 0.1f}, Vec3(1), 960)))
      << "nearer than the near plane: the finest tier";
  EXPECT_TRUE(std::isinf(diameter(PrimitiveKind::Sphere, {0, 0, -5}, Vec3(1), 960)));
}

TEST_F(DetailTierFrameTest, ALowerRenderScaleDrawsCoarserTiersWithoutMergingAgain) {
  // Merged scenery (spheres that stay put) and a ball that moves every frame, at depths that put
  // them in every tier, none near a boundary at either scale.
  for (float depth : {4.0f, 11.0f, 20.0f, 60.0f}) Add(PrimitiveKind::Sphere, {-1, 0, depth});
  MeshRenderer& ball = Add(PrimitiveKind::Sphere, {1, 0, 11});
  Add(PrimitiveKind::Box, {0, -2, 10});
  auto frame = [&] {
    ball.GetTransform().SetLocalPosition(ball.GetTransform().LocalPosition() + Vec3(0, 0.001f, 0));
    return Frame();
  };

  frame();
  const FrameStats full = frame();
  ASSERT_EQ(full.mergedRenderers, 5u) << "the spheres and the box; the ball moves";
  Screen::SetRenderScale(0.5f);
  const FrameStats half = frame();
  EXPECT_LT(half.triangles, full.triangles);
  EXPECT_EQ(half.merges, full.merges) << "a new tier is a new range of the merged scenery";
  EXPECT_EQ(half.sceneDrawCalls, full.sceneDrawCalls + 1) << "the same draws, and the scaling";
  Screen::SetRenderScale(1.0f);
  EXPECT_EQ(frame().triangles, full.triangles) << "back at full scale, the full tiers";

  // Up close, the ball is the primitive itself at any scale; far off, the coarsest cut.
  StaticGeometry statics;
  DetailTier detail;
  SceneBatches::Build(*camera, statics, Screen::Aspect(), &detail, Screen::RenderHeight());  // merged
  for (float scale : {1.0f, 0.5f}) {
    Screen::SetRenderScale(scale);
    ball.GetTransform().SetLocalPosition({1, 0, 2});
    SceneBatches batches =
        SceneBatches::Build(*camera, statics, Screen::Aspect(), &detail, Screen::RenderHeight());
    ASSERT_EQ(batches.opaque.size(), 1u);
    EXPECT_EQ(batches.opaque[0].mesh, Mesh::Primitive(PrimitiveKind::Sphere));
    ball.GetTransform().SetLocalPosition({1, 0, 200});
    batches = SceneBatches::Build(*camera, statics, Screen::Aspect(), &detail, Screen::RenderHeight());
    ASSERT_EQ(batches.opaque.size(), 1u);
    EXPECT_EQ(batches.opaque[0].mesh, Mesh::PrimitiveTier(PrimitiveKind::Sphere, Mesh::kDetailTiers - 1));
  }
}

TEST_F(DetailTierFrameTest, AnInstanceHoveringAtABoundaryDoesNotFlicker) {
  MeshRenderer& ball = Add(PrimitiveKind::Sphere, {0, 0, 10});
  DetailTier detail;
  std::vector<int> tiers;
  // 66, 62, 66, 62 ... px: across the 64 px boundary every frame.
  for (int frame = 0; frame < 8; ++frame) {
    tiers.push_back(detail.TierFor(ball, frame % 2 == 0 ? 66.0f : 62.0f));
    detail.EndFrame();
  }
  EXPECT_EQ(tiers, std::vector<int>(8, 0));
  // Forgotten after a frame unseen: its next tier is chosen afresh.
  detail.EndFrame();
  EXPECT_EQ(detail.TierFor(ball, 62.0f), 1);
}

TEST_F(DetailTierFrameTest, ASmallCrowdDropsItsGrazingFacesAtALowerRenderScaleOnly) {
  // A row of spectator-sized boxes off to the right, far enough to be about 12 render pixels across
  // at full scale and 6 at half: their left sides face the eye at a grazing angle. A big box beside
  // them shows its left side at any scale.
  const float depth = 40.0f;
  for (int i = 0; i < 12; ++i) Add(PrimitiveKind::Box, {2.0f + i * 0.6f, 0, depth}, Vec3(0.6f));
  Add(PrimitiveKind::Box, {-6, 0, depth}, Vec3(3.0f));
  // A front and a left side of each small box, the big box's front and right side.
  const std::size_t sidesAndFronts = 12 * 2 * 2 + 2 * 2;

  Frame();
  const FrameStats full = Frame();
  ASSERT_EQ(full.mergedRenderers, 13u);
  EXPECT_EQ(full.triangles, sidesAndFronts);
  Screen::SetRenderScale(0.5f);
  const FrameStats half = Frame();
  EXPECT_EQ(half.triangles, full.triangles - 12 * 2)
      << "the small boxes' sides left out; their fronts and the big box's side kept";
  EXPECT_EQ(half.merges, full.merges) << "a range left out, not a new merge";
  EXPECT_EQ(half.sceneDrawCalls, full.sceneDrawCalls + 1) << "the same draws, and the scaling";
  Screen::SetRenderScale(1.0f);
  EXPECT_EQ(Frame().triangles, full.triangles) << "back at full scale, every face that can be seen";
}

}  // namespace
}  // namespace platform
