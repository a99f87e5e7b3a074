// The camera's screen conversions against each other and against the picture's conventions:
// bottom-left origin, the object's right (+x) to the right of the picture, z = distance ahead.
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/Screen.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

// Default tolerance for world units and directions; the tests pass their own where values are in
// pixels or must agree more closely.
constexpr float kTolerance = 1e-3f;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = kTolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CameraTest : public ck::test::EngineFixture {
 protected:
  // Screen keeps its size in static state, so it is reset before and after each test; otherwise
  // the 1080 by 1920 set in one test would leak into the next.
  void SetUp() override {
    EngineFixture::SetUp();
    Screen::Reset();
  }
  void TearDown() override {
    Screen::Reset();
    EngineFixture::TearDown();
  }

  // Position is set before LookAt because the direction to the target depends on where the camera
  // stands. The default tag makes the camera a candidate for Camera::Main as the main one.
  Camera& MakeCamera(Vec3 position, Vec3 lookAt, const std::string& tag = Camera::kMainCameraTag) {
    GameObject& object = GameObject::Create("Camera");
    object.SetTag(tag);
    object.GetTransform().SetPosition(position);
    object.GetTransform().LookAt(lookAt);
    return object.AddComponent<Camera>();
  }
};

TEST_F(CameraTest, ScreenCentreLooksStraightAheadAndRightIsPlusX) {
  Camera& camera = MakeCamera({0, 0, 0}, {0, 0, 1});
  // With the screen reset, (270, 480) is the middle of a 540 by 960 picture.
  const Ray centre = camera.ScreenPointToRay({270.0f, 480.0f, 0.0f});
  ExpectNear(centre.direction, {0, 0, 1});
  // The ray starts on the near plane, not at the camera's position; looking along +z from the
  // origin, that puts its z at nearClipPlane.
  EXPECT_NEAR(centre.origin.z, camera.nearClipPlane, kTolerance);

  EXPECT_GT(camera.ScreenPointToRay({540.0f, 480.0f, 0.0f}).direction.x, 0.1f);
  EXPECT_GT(camera.ScreenPointToRay({270.0f, 960.0f, 0.0f}).direction.y, 0.1f);
  // The top edge is half the vertical field of view up.
  const Vec3 top = camera.ScreenPointToRay({270.0f, 960.0f, 0.0f}).direction;
  // The angle above the forward axis is atan2(y, z), which works here only because the camera is
  // level and looks along +z.
  EXPECT_NEAR(glm::degrees(std::atan2(top.y, top.z)), camera.fieldOfView / 2.0f, 1e-2f);
}

TEST_F(CameraTest, ScreenAndWorldConversionsInvertEachOther) {
  Camera& camera = MakeCamera({1.0f, 4.0f, -8.0f}, {0.0f, 0.0f, 2.0f});
  camera.fieldOfView = 50.0f;
  // Two opposite corners, a fractional pixel and the centre, each at a different distance ahead.
  const Vec3 screenPoints[] = {{0, 0, 5}, {540, 960, 12}, {123.5f, 700.25f, 10}, {270, 480, 0.5f}};
  for (const Vec3& screen : screenPoints) {
    const Vec3 world = camera.ScreenToWorldPoint(screen);
    ExpectNear(camera.WorldToScreenPoint(world), screen, 2e-3f);
    // The world point lies on the ray through the same screen point.
    const Ray ray = camera.ScreenPointToRay(screen);
    // Measured from ray.origin on the near plane, so each test distance must lie beyond that plane
    // or the direction would flip.
    const Vec3 toPoint = glm::normalize(world - ray.origin);
    ExpectNear(toPoint, ray.direction, 1e-4f);
  }
}

TEST_F(CameraTest, WorldToScreenMatchesTheProjectionTheRendererUses) {
  Screen::SetSize(1080, 1920);
  Camera& camera = MakeCamera({0.0f, 3.0f, -6.0f}, {0.5f, 0.0f, 3.0f});
  const Vec3 world{1.5f, 0.5f, 2.0f};
  const Vec4 clip = camera.ViewProjectionMatrix() * Vec4(world, 1.0f);
  // The perspective divide gives -1 to 1 across the picture, so an ndc.x of 0 becomes pixel 540 of
  // 1080.
  const Vec2 ndc = Vec2(clip) / clip.w;
  const Vec3 screen = camera.WorldToScreenPoint(world);
  EXPECT_NEAR(screen.x, (ndc.x + 1.0f) * 0.5f * 1080.0f, 0.05f);
  EXPECT_NEAR(screen.y, (ndc.y + 1.0f) * 0.5f * 1920.0f, 0.05f);
  // Depth is the offset projected on the forward axis, not the straight-line distance to the
  // camera.
  EXPECT_NEAR(screen.z, glm::dot(world - camera.GetTransform().Position(), camera.GetTransform().Forward()),
              1e-3f);
}

TEST_F(CameraTest, MainPrefersTheTaggedCameraAndForgetsDisabledOnes) {
  EXPECT_EQ(Camera::Main(), nullptr);
  Camera& other = MakeCamera({0, 0, 0}, {0, 0, 1}, "Untagged");
  EXPECT_EQ(Camera::Main(), &other);
  Camera& main = MakeCamera({0, 0, 0}, {0, 0, 1});
  EXPECT_EQ(Camera::Main(), &main);
  // Main must skip an inactive camera although it still exists and keeps its tag, falling back to
  // the untagged one.
  main.GetGameObject().SetActive(false);
  EXPECT_EQ(Camera::Main(), &other);
  Destroy(other);
  EXPECT_EQ(Camera::Main(), nullptr);
}

TEST(ScreenTest, RenderScaleIsClampedAndResolutionPicksTheSmallerSide) {
  Screen::Reset();
  Screen::SetSize(1080, 1920);
  Screen::SetResolution(720, 1560);  // 2/3 by width, 0.8125 by height
  // The smaller ratio wins and applies to both sides: 1920 * 2/3 gives a height of 1280, not the
  // 1560 asked for.
  EXPECT_FLOAT_EQ(Screen::RenderScale(), 720.0f / 1080.0f);
  EXPECT_EQ(Screen::RenderWidth(), 720);
  EXPECT_EQ(Screen::RenderHeight(), 1280);
  Screen::SetRenderScale(0.0f);
  EXPECT_FLOAT_EQ(Screen::RenderScale(), Screen::kMinimumRenderScale);
  Screen::SetRenderScale(3.0f);
  EXPECT_FLOAT_EQ(Screen::RenderScale(), 1.0f);
  // NaN compares false with everything, so an ordinary clamp can let it through; the scale must
  // still be a usable number.
  Screen::SetRenderScale(std::nanf(""));
  EXPECT_FLOAT_EQ(Screen::RenderScale(), 1.0f);
  // Sizes below one pixel are raised to 1, which keeps ratios by width or height defined.
  Screen::SetSize(0, -5);
  EXPECT_EQ(Screen::Width(), 1);
  EXPECT_EQ(Screen::Height(), 1);
  Screen::Reset();
}

}  // namespace
}  // namespace platform
