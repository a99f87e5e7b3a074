/*
 * Checks the arithmetic of Transform: how local poses combine with a parent's, what reparenting
 * preserves, the Euler angle convention and LookAt. The tests build small hierarchies from real
 * GameObjects, set a pose in one space and read it back in another. The expected values are worked
 * out by hand from quarter turns and simple scales, so a wrong order of scale, rotation and
 * translation shows up as a clearly different vector.
 */
#include "platform/core/Transform.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "tests/support/EngineFixture.h"

using namespace platform;

namespace {

constexpr float kTolerance = 1e-4f;

void ExpectNear(Vec3 actual, Vec3 expected, const char* what = "") {
  EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// Same rotation (q and -q are the same rotation).
void ExpectSameRotation(Quat actual, Quat expected) {
  // For unit quaternions the dot product is the cosine of half the angle between the rotations, so
  // 1 and -1 both mean equal. Near 1 the cosine is flat: a tolerance of 1e-4 admits a difference
  // of about 1.6 degrees.
  EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.0f, kTolerance);
}

using TransformTest = ck::test::EngineFixture;

TEST_F(TransformTest, ChildPoseComposesTranslationRotationAndScale) {
  Transform& parent = GameObject::Create("parent").GetTransform();
  parent.SetPosition({10, 0, 0});
  parent.SetEulerAngles({0, 90, 0});  // +z of the parent points along world +x
  parent.SetLocalScale({2, 2, 2});
  Transform& child = GameObject::Create("child", &parent).GetTransform();
  child.SetLocalPosition({0, 0, 1});

  // Scale comes first, then rotation, then translation: (0,0,1) becomes (0,0,2), the quarter turn
  // about y makes it (2,0,0), and adding (10,0,0) gives (12,0,0).
  ExpectNear(child.Position(), {12, 0, 0}, "position");
  ExpectNear(child.Forward(), {1, 0, 0}, "forward");
  ExpectNear(child.Right(), {0, 0, -1}, "right");
  ExpectNear(child.Up(), {0, 1, 0}, "up");
  ExpectNear(child.LossyScale(), {2, 2, 2}, "lossy scale");
  ExpectNear(parent.TransformPoint({0, 0, 1}), {12, 0, 0}, "transform point");
  ExpectNear(parent.InverseTransformPoint({12, 0, 0}), {0, 0, 1}, "inverse transform point");
  ExpectNear(parent.TransformDirection({0, 0, 1}), {1, 0, 0}, "directions are not scaled");
  ExpectNear(parent.InverseTransformDirection({1, 0, 0}), {0, 0, 1}, "inverse direction");

  child.SetPosition({10, 4, 0});  // world in, local out
  // The steps undone in reverse: (10,4,0) less (10,0,0) is (0,4,0), the turn about y leaves it
  // alone, and halving gives (0,2,0).
  ExpectNear(child.LocalPosition(), {0, 2, 0}, "local from world");
  ExpectNear(Vec3(child.LocalToWorld() * Vec4(0, 0, 0, 1)), {10, 4, 0}, "matrix");
  ExpectNear(Vec3(child.WorldToLocal() * Vec4(10, 4, 0, 1)), {0, 0, 0}, "inverse matrix");
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPoseOrTheLocalPose) {
  Transform& parent = GameObject::Create("parent").GetTransform();
  parent.SetPosition({0, 5, 0});
  parent.SetEulerAngles({0, 0, 90});
  parent.SetLocalScale({2, 1, 1});
  Transform& kept = GameObject::Create("kept").GetTransform();
  kept.SetPosition({1, 2, 3});
  kept.SetEulerAngles({0, 45, 0});
  kept.SetLocalScale({4, 4, 4});
  Quat worldRotation = kept.Rotation();

  kept.SetParent(&parent);  // keepWorldPose defaults to true
  ExpectNear(kept.Position(), {1, 2, 3}, "world position kept");
  ExpectSameRotation(kept.Rotation(), worldRotation);
  // Divided axis by axis, (4/2, 4/1, 4/1), with the parent's rotation left out of account.
  ExpectNear(kept.LocalScale(), {2, 4, 4}, "scale divided by the parent's");
  EXPECT_EQ(parent.ChildCount(), 1u);
  EXPECT_EQ(&parent.Child(0), &kept);

  kept.SetParent(nullptr);
  ExpectNear(kept.Position(), {1, 2, 3}, "back at the root");
  ExpectNear(kept.LocalScale(), {4, 4, 4}, "scale back");
  EXPECT_EQ(parent.ChildCount(), 0u);

  Transform& local = GameObject::Create("local").GetTransform();
  local.SetLocalPosition({1, 0, 0});
  // With false the local pose stays and the world pose changes: (1,0,0) scales to (2,0,0), turns
  // to (0,2,0) and moves by (0,5,0) to (0,7,0).
  local.SetParent(&parent, false);
  ExpectNear(local.LocalPosition(), {1, 0, 0}, "local kept");
  ExpectNear(local.Position(), {0, 7, 0}, "moved with the parent (x scaled by 2, turned onto +y)");
}

TEST_F(TransformTest, RefusesCyclesInTheHierarchy) {
  LogCapture capture;
  Transform& a = GameObject::Create("a").GetTransform();
  Transform& b = GameObject::Create("b", &a).GetTransform();
  // An object may become neither its own parent nor the child of its descendant. Each refused call
  // logs one error and leaves the links as they were.
  b.SetParent(&b);
  a.SetParent(&b);
  EXPECT_EQ(a.Parent(), nullptr);
  EXPECT_EQ(b.Parent(), &a);
  EXPECT_EQ(capture.Count(LogChannel::Error), 2u);
}

TEST_F(TransformTest, EulerAnglesRoundTripInTheEngineConvention) {
  // Applied about z, then x, then y.
  Quat expected = glm::angleAxis(glm::radians(30.0f), Vec3(0, 1, 0)) *
                  glm::angleAxis(glm::radians(20.0f), Vec3(1, 0, 0)) *
                  glm::angleAxis(glm::radians(10.0f), Vec3(0, 0, 1));
  ExpectSameRotation(QuatFromEulerDegrees({20, 30, 10}), expected);

  struct Case {
    Vec3 in;
    Vec3 out;
  };
  // Angles read back lie from 0 up to 360, so -90 returns as 270 and 370 as 10. With x at 90, y
  // and z turn about the same axis and only their combination is defined, which is why the
  // rotations are compared as well as the angles.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},     {{20, 30, 10}, {20, 30, 10}}, {{-90, 0, 0}, {270, 0, 0}},
      {{0, 370, 0}, {0, 10, 0}},  {{45, 0, 200}, {45, 0, 200}}, {{10, 190, 350}, {10, 190, 350}},
      {{90, 40, 0}, {90, 40, 0}},  // gimbal lock: z folds into y, and here z is 0 already
  };
  for (const auto& c : cases) {
    Transform& t = GameObject::Create("t").GetTransform();
    t.SetEulerAngles(c.in);
    ExpectNear(t.EulerAngles(), c.out, "euler");
    ExpectSameRotation(QuatFromEulerDegrees(t.EulerAngles()), QuatFromEulerDegrees(c.in));
  }
}

TEST_F(TransformTest, LocalAndWorldRotationsUnderARotatedParent) {
  Transform& parent = GameObject::Create("parent").GetTransform();
  parent.SetEulerAngles({0, 90, 0});
  Transform& child = GameObject::Create("child", &parent).GetTransform();
  child.SetEulerAngles({0, 180, 0});
  // World 180 less the parent's 90 leaves 90 as the local angle.
  ExpectNear(child.LocalEulerAngles(), {0, 90, 0}, "local");
  child.SetLocalEulerAngles({0, 0, 0});
  ExpectNear(child.EulerAngles(), {0, 90, 0}, "world follows the parent");
}

TEST_F(TransformTest, LookAtTurnsForwardTowardTheTarget) {
  Transform& t = GameObject::Create("t").GetTransform();
  t.SetPosition({1, 1, 1});
  t.LookAt({1, 1, 11});
  ExpectNear(t.Forward(), {0, 0, 1}, "along z");
  t.LookAt({4, 1, 1});
  ExpectNear(t.Forward(), {1, 0, 0}, "along x");
  ExpectNear(t.Up(), {0, 1, 0}, "up kept");
  // The view direction is parallel to the usual up vector here, so their cross product is zero and
  // normalising it would give NaN.
  t.LookAt({1, 5, 1});  // straight up: forward still right, no NaN
  ExpectNear(t.Forward(), {0, 1, 0}, "up the y axis");
  EXPECT_FALSE(glm::any(glm::isnan(t.Up())));
  t.LookAt(t.Position());  // no direction: unchanged
  ExpectNear(t.Forward(), {0, 1, 0}, "unchanged");
}

}  // namespace
