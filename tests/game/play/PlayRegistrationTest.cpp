// The play components load from scene files by their names, with their scene fields and references.
#include <gtest/gtest.h>

#include "game/play/AimBehaviour.h"
#include "game/play/BallBehavior.h"
#include "game/play/CameraController.h"
#include "game/play/InputController.h"
#include "game/play/Painter.h"
#include "game/play/PlayRegistration.h"
#include "game/play/ShootingController.h"
#include "game/play/TargetScoreDeterminator.h"
#include "game/play/VirtualCamera.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/input/InputRegistration.h"
#include "platform/input/PointerInput.h"
#include "platform/input/PointerTarget.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsRegistration.h"
#include "platform/prefs/Preferences.h"
#include "platform/spline/SplineRegistration.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempDir.h"

namespace {

// Loads one scene template holding the play components and checks that fields and references
// arrive in the live objects. The fixture registers the component types and points the scene
// manager at a temporary folder; the test writes this JSON there, instantiates it by name and
// walks the result from the root. References are given as ids, some naming an object and some a
// single component, and several point to entries further down the text, so they can only be
// resolved once those entries are known.
constexpr const char* kTemplate = R"({"objects":[
  {"id":"root","name":"Play","components":[
    {"type":"PointerTarget","id":"catcher","fields":{"fullScreen":true}},
    {"type":"InputController","fields":{"_raycastCatcher":"catcher","_multiTouchEnabled":true,"isActive":false}},
    {"type":"ShootingController","fields":{"initialBallTransform":"spot","gateBoxCollider":"gate",
                                           "backgroundCollider":"back"}},
    {"type":"AimBehaviour","fields":{"aimObject":"aim"}},
    {"type":"CameraController","fields":{"vC":"vcam"}}],
   "children":[
    {"id":"spot","name":"BallStart","position":[0,0.5,0]},
    {"name":"Gate","components":[{"type":"BoxCollider","id":"gate","fields":{"isTrigger":true}}]},
    {"name":"Back","components":[{"type":"BoxCollider","id":"back"}]},
    {"id":"aim","name":"Aim","active":false},
    {"name":"Rig","components":[{"type":"VirtualCamera","id":"vcam","fields":{"follow":"ball","lookAt":"ball",
                                  "followOffset":[0,2,-4],"lookAtOffset":[0,0,3]}}]},
    {"id":"ball","name":"Ball","tag":"Ball","components":[
      {"type":"BallBehavior","fields":{"forceCoefficient":2.5,"angularCoefficient":0.5,"rotationLerpModifier":8}}]},
    {"name":"Target","components":[{"type":"TargetScoreDeterminator"}]},
    {"name":"Painter","components":[{"type":"Painter"}]}]}]})";

class PlayRegistrationTest : public ck::test::EngineFixture {
 protected:
  // The component types have to be registered before the test instantiates the template, because
  // the loader finds them by the type names in the JSON.
  void SetUp() override {
    EngineFixture::SetUp();
    platform::Preferences::SetStore(nullptr);
    platform::RegisterPhysicsComponents();
    platform::RegisterSplineComponents();
    platform::RegisterInputComponents();
    RegisterPlayComponents();
    platform::SceneManager::SetContentRoot(content.Path());
  }
  void TearDown() override {
    // Scene manager state is reset while the temporary folder still exists, as `content` is
    // destroyed only after TearDown has returned.
    platform::SceneManager::Reset();
    EngineFixture::TearDown();
  }
  ck::test::TempDir content;
};

TEST_F(PlayRegistrationTest, ATemplateWithEveryPlayComponentLoadsWithItsFieldsAndReferences) {
  // The file name without its extension is the name passed to Instantiate below.
  content.Write("Play.json", kTemplate);
  platform::GameObject* root = platform::Instantiate("Play");
  ASSERT_NE(root, nullptr);

  auto* input = root->GetComponent<InputController>();
  ASSERT_NE(input, nullptr);
  // The id "catcher" belongs to the PointerTarget on the same root object, so both sides must be
  // the very same component.
  EXPECT_EQ(input->_raycastCatcher.Get(), root->GetComponent<platform::PointerTarget>());
  EXPECT_FALSE(input->isActive);
  // Read from PointerInput rather than the component, which shows that the loaded
  // `_multiTouchEnabled` value has reached the shared input state.
  EXPECT_TRUE(platform::PointerInput::MultiTouchEnabled());

  auto* shooting = root->GetComponent<ShootingController>();
  ASSERT_NE(shooting, nullptr);
  EXPECT_EQ(shooting->initialBallTransform->Name(), "BallStart");
  // The ids "gate" and "back" sit on the colliders, not their objects, so the owner's name tells
  // which collider was bound.
  EXPECT_EQ(shooting->gateBoxCollider->GetGameObject().Name(), "Gate");
  EXPECT_EQ(shooting->backgroundCollider->GetGameObject().Name(), "Back");

  // The aim object is inactive in the template, and the reference to it must resolve all the same.
  EXPECT_EQ(root->GetComponent<AimBehaviour>()->aimObject->Name(), "Aim");
  VirtualCamera* rig = root->GetComponent<CameraController>()->vC.Get();
  ASSERT_NE(rig, nullptr);
  // "ball" is declared after the rig that refers to it, so this covers a reference to a later
  // sibling.
  EXPECT_EQ(rig->follow->Name(), "Ball");
  EXPECT_EQ(rig->lookAt->Name(), "Ball");
  EXPECT_EQ(rig->followOffset, platform::Vec3(0, 2, -4));
  EXPECT_EQ(rig->lookAtOffset, platform::Vec3(0, 0, 3));

  auto* ball = root->GetComponentInChildren<BallBehavior>();
  ASSERT_NE(ball, nullptr);
  EXPECT_FLOAT_EQ(ball->forceCoefficient, 2.5f);
  EXPECT_FLOAT_EQ(ball->angularCoefficient, 0.5f);
  EXPECT_FLOAT_EQ(ball->rotationLerpModifier, 8.0f);
  // These two have no fields in the template, so being found under the root is all there is to
  // check.
  EXPECT_NE(root->GetComponentInChildren<TargetScoreDeterminator>(), nullptr);
  EXPECT_NE(root->GetComponentInChildren<Painter>(), nullptr);
}

}  // namespace
