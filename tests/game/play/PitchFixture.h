// A small pitch built in code and played through the real frame loop: a camera behind the ball, the
// ground, a goal box and a backdrop, the ball on its spot, the shooting path with its three points and
// the shooting controller, the full-screen input catcher, and the level manager and upgrade tables the
// play code reads. Drags are given as world points on the ground and turned into mouse actions at the
// screen positions where the camera sees them.
//
//   ground top y = 0; ball at (0, 0.5, 0) with scale 0.5; goal box x -4..4, y 0..3, z 29..31;
//   backdrop front face z = 35.5.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "game/flow/LevelManager.h"
#include "game/flow/PlayerData.h"
#include "game/flow/UpgradeController.h"
#include "game/play/BallBehavior.h"
#include "game/play/InputController.h"
#include "game/play/ShootingController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/input/PointerInput.h"
#include "platform/input/PointerTarget.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene3d/Camera.h"
#include "platform/spline/BezierSpline.h"
#include "tests/support/EngineFixture.h"

namespace play_test {

using platform::GameObject;
using platform::Vec2;
using platform::Vec3;

inline constexpr float kBallSpeedLevel1 = 12.0f;
inline constexpr float kBallSpeedLevel2 = 18.0f;
inline const Vec3 kBallSpot{0.0f, 0.5f, 0.0f};

class PitchFixture : public ck::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    platform::Preferences::SetStore(nullptr);
    PlayerData::ResetInstance();
    BuildManagers();
    BuildCamera();
    BuildInputCatcher();
    BuildPitch();
  }
  void TearDown() override {
    EngineFixture::TearDown();
    platform::Preferences::SetStore(nullptr);
  }

 public:
  // A box collider object (solid unless trigger) centred at `center`.
  GameObject& AddBox(const char* name, Vec3 center, Vec3 size, const char* tag = "Untagged",
                     int layer = platform::Layers::kDefault, bool trigger = false) {
    GameObject& object = GameObject::Create(name);
    object.GetTransform().SetPosition(center);
    object.SetTag(tag);
    object.SetLayer(layer);
    auto& box = object.AddComponent<platform::BoxCollider>();
    box.size = size;
    box.isTrigger = trigger;
    return object;
  }

  // Where the camera sees a world point, as a mouse position.
  Vec2 ScreenOf(Vec3 world) const {
    const Vec3 screen = camera->WorldToScreenPoint(world);
    return {screen.x, screen.y};
  }

  // Presses at the first point, drags through the others and lifts at the last one, one pointer
  // action per frame.
  void DragThrough(std::initializer_list<Vec3> worldPoints) { DragThroughScreen(ToScreen(worldPoints)); }
  void DragThroughScreen(const std::vector<Vec2>& screenPoints) {
    platform::PointerInput::MouseDown(screenPoints.front());
    Step();
    for (size_t i = 1; i < screenPoints.size(); ++i) {
      platform::PointerInput::MouseMove(screenPoints[i]);
      Step();
    }
    platform::PointerInput::MouseUp(screenPoints.back());
    Step();
  }
  std::vector<Vec2> ToScreen(std::initializer_list<Vec3> worldPoints) const {
    std::vector<Vec2> result;
    for (const Vec3& point : worldPoints) result.push_back(ScreenOf(point));
    return result;
  }

  Vec3 StartPosition() const { return shooting->startPoint->GetTransform().Position(); }
  Vec3 CurvePosition() const { return shooting->curvePoint->GetTransform().Position(); }
  Vec3 TargetPosition() const { return shooting->targetPoint->GetTransform().Position(); }

  platform::Camera* camera = nullptr;
  InputController* input = nullptr;
  LevelManager* levelManager = nullptr;
  UpgradeController* upgrades = nullptr;
  GameObject* ball = nullptr;
  BallBehavior* ballBehavior = nullptr;
  platform::BezierSpline* path = nullptr;
  ShootingController* shooting = nullptr;
  GameObject* gate = nullptr;
  GameObject* backdrop = nullptr;

 private:
  void BuildManagers() {
    levelManager = &GameObject::Create("LevelManager").AddComponent<LevelManager>();
    upgrades = &GameObject::Create("UpgradeController").AddComponent<UpgradeController>();
    upgrades->ballSpeed = {{0, kBallSpeedLevel1}, {50, kBallSpeedLevel2}};
    upgrades->income = {{0, 10.0f}};
  }

  void BuildCamera() {
    GameObject& object = GameObject::Create("Main Camera");
    object.SetTag(platform::Camera::kMainCameraTag);
    object.GetTransform().SetPosition({0.0f, 14.0f, -14.0f});
    object.GetTransform().LookAt({0.0f, 0.0f, 16.0f});
    camera = &object.AddComponent<platform::Camera>();
  }

  void BuildInputCatcher() {
    GameObject& object = GameObject::Create("RaycastCatcher");
    object.AddComponent<platform::PointerTarget>().fullScreen = true;
    input = &object.AddComponent<InputController>();
  }

  void BuildPitch() {
    AddBox("Ground", {0.0f, -0.5f, 15.0f}, {80.0f, 1.0f, 90.0f});
    gate = &AddBox("GateBox", {0.0f, 1.5f, 30.0f}, {8.0f, 3.0f, 2.0f}, "Untagged",
                   platform::Layers::kIgnoreAtEnd, true);
    backdrop = &AddBox("Backdrop", {0.0f, 5.0f, 36.0f}, {80.0f, 20.0f, 1.0f});

    GameObject& ballSpot = GameObject::Create("InitialBallTransform");
    ballSpot.GetTransform().SetPosition(kBallSpot);
    ballSpot.GetTransform().SetLocalScale(Vec3(0.5f));

    GameObject& pathObject = GameObject::Create("ShootingPath");
    const Vec3 initial[] = {kBallSpot, {0.0f, 2.0f, 15.0f}, {0.0f, 1.0f, 30.0f}};
    for (const Vec3& position : initial) {
      GameObject::Create("Point", &pathObject.GetTransform()).GetTransform().SetPosition(position);
    }
    path = &pathObject.AddComponent<platform::BezierSpline>();

    ball = &GameObject::Create("Ball");
    ball->SetTag("Ball");
    ball->GetTransform().SetPosition(kBallSpot);
    ball->GetTransform().SetLocalScale(Vec3(0.5f));
    ball->AddComponent<platform::SphereCollider>();
    ball->AddComponent<platform::Rigidbody>().useGravity = false;
    ballBehavior = &ball->AddComponent<BallBehavior>();

    GameObject& controllerObject = GameObject::Create("ShootingController");
    shooting = &controllerObject.AddComponent<ShootingController>();
    shooting->initialBallTransform = &ballSpot;
    shooting->gateBoxCollider = gate->GetComponent<platform::BoxCollider>();
    shooting->backgroundCollider = backdrop->GetComponent<platform::BoxCollider>();
  }
};

}  // namespace play_test
