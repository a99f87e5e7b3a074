/*
 * Draws the aim as two trails, a dark rim and a narrower ribbon, on one object made in Start, and
 * pulses a mark where the shot would land. Pointer events take the state from Idle to Drawing to
 * Fading, and LateUpdate acts on it: it moves the object while drawing and wipes the trails while
 * fading. The static LandingPoint finds the mark's place with a ray and the goal-mouth rule.
 */
#include "game/play/PainterGuide.h"

#include <algorithm>

#include "game/flow/LevelManager.h"
#include "game/play/InputController.h"
#include "game/play/Painter.h"
#include "game/play/ShootingController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/TrailRenderer.h"
#include "platform/time/Time.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/UiRect.h"

using platform::Vec3;

namespace {

// The shooting controller's end-of-path ray: what a path may end on.
std::uint32_t TargetMask() {
  // Keep these layers equal to the shooting controller's TargetMask, or the mark shows another end
  // than the release gives.
  return platform::Layers::Mask({"Default", "NonTargatableRayObj"});
}

// Where the ribbon runs under a screen position: at the painter's depth, or nearer where that would
// lie under the pitch (low on the screen, around the ball, the painter's depth is below the ground).
Vec3 GuidePoint(platform::Vec2 screen) {
  const platform::Camera* camera = platform::Camera::Main();
  if (!camera) return Vec3(0.0f);
  const platform::Ray ray = camera->ScreenPointToRay({screen.x, screen.y, 0.0f});
  const float along = glm::dot(ray.direction, camera->GetTransform().Forward());
  // The painter's depth is measured along the camera's forward axis, so a slanted ray has to run
  // farther to reach it: with a dot product of 0.8 it takes 10 / 0.8 = 12.5 units. A ray almost at
  // right angles to that axis uses the plain depth, which avoids dividing by nearly zero.
  float distance = along > 1e-4f ? Painter::kDepthInFrontOfCamera / along : Painter::kDepthInFrontOfCamera;
  if (ray.direction.y < -1e-4f) {
    // A ray from height 10 that falls 0.8 per unit reaches the clearance height after (0.3 - 10) /
    // -0.8 = 12.125 units, so a distance of 12.5 is cut to that. With unit directions `distance`
    // is at least 10, which keeps the clamp's upper bound above its lower bound of 2.
    const float toGround = (PainterGuide::kGroundClearance - ray.origin.y) / ray.direction.y;
    distance = std::clamp(toGround, PainterGuide::kNearestDistance, distance);
  }
  return ray.origin + ray.direction * distance;
}

}  // namespace

bool PainterGuide::CanDraw() {
  const LevelManager* levelManager = LevelManager::instance();
  return levelManager != nullptr && levelManager->canDraw;
}

void PainterGuide::Awake() {
  KeepSubscription(InputController::PointerDown.SubscribeScoped([this] { OnPointerDown(); }));
  KeepSubscription(
      InputController::DragBegin.SubscribeScoped([this](Vec3 position) { OnDragBegin(position); }));
  KeepSubscription(
      InputController::Dragging.SubscribeScoped([this](Vec3 position) { OnDragging(position); }));
  KeepSubscription(InputController::PointerUp.SubscribeScoped([this](Vec3) { OnPointerUp(); }));
}

void PainterGuide::Start() {
  platform::GameObject& object = platform::GameObject::Create("PainterGuideRibbon");
  _ribbonObject = platform::Ref<platform::GameObject>(&object);
  auto makeTrail = [&](float width, platform::Color color) {
    auto& trail = object.AddComponent<platform::TrailRenderer>();
    trail.startWidth = width;
    trail.endWidth = width;
    trail.startColor = color;
    trail.endColor = color;
    trail.time = kHoldSeconds;
    trail.minVertexDistance = kRibbonPointSpacing;
    trail.emitting = false;
    trail.SetEnabled(false);
    return platform::Ref<platform::TrailRenderer>(&trail);
  };
  // The rim is made, and later switched on, before the ribbon so that it lies beneath it.
  _rim = makeTrail(rimWidth, rimColor);
  _ribbon = makeTrail(ribbonWidth, ribbonColor);
  ShowLandingMark(false);
}

void PainterGuide::OnDestroy() {
  // The ribbon has its own object, so it is destroyed here together with its maker.
  if (_ribbonObject) platform::Destroy(*_ribbonObject);
}

void PainterGuide::SetTrailsEnabled(bool enabled) {
  for (auto* trail : {_rim.Get(), _ribbon.Get()}) {
    if (!trail) continue;
    trail->SetEnabled(false);  // switching off and on again clears the last ribbon and drawing order
    if (enabled) trail->SetEnabled(true);
  }
}

// Prepares both trails but lays no points until a drag begins. The hold time is set again because
// a fade shortens it, and going to Idle ends a fade that is still running.
void PainterGuide::OnPointerDown() {
  if (!CanDraw()) return;
  SetTrailsEnabled(true);
  for (auto* trail : {_rim.Get(), _ribbon.Get()}) {
    if (!trail) continue;
    trail->emitting = false;
    trail->time = kHoldSeconds;
  }
  _state = State::Idle;
}

void PainterGuide::OnDragBegin(Vec3 pointerPos) {
  if (!CanDraw() || _state == State::Drawing || !_ribbonObject) return;
  ShootingController* shooter = platform::FindFirst<ShootingController>();
  const platform::Camera* camera = platform::Camera::Main();
  if (!shooter || !shooter->initialBallTransform || !camera) return;
  if (!_rim || !_rim->Enabled()) OnPointerDown();  // a drag that began without a pointer-down of ours
  // The ribbon's first point lies over the ball; from the next frame on it follows the painter.
  const Vec3 ball = camera->WorldToScreenPoint(shooter->initialBallTransform->GetTransform().Position());
  _ribbonObject->GetTransform().SetPosition(GuidePoint({ball.x, ball.y}));
  _pointer = {pointerPos.x, pointerPos.y};
  for (auto* trail : {_rim.Get(), _ribbon.Get()}) {
    if (!trail) continue;
    // Cleared after the move to the ball, so no segment leads there from the object's last place.
    // The colours are set again because the fade has lowered their alpha.
    trail->Clear();
    trail->startColor = trail == _rim.Get() ? rimColor : ribbonColor;
    trail->endColor = trail->startColor;
    trail->emitting = true;
  }
  _shooter = platform::Ref<ShootingController>(shooter);
  _state = State::Drawing;
  _startFrame = platform::Time::FrameCount();
  _drawnFrom = platform::Time::ScaledTime();
  MoveLandingMark(pointerPos);
}

void PainterGuide::OnDragging(Vec3 pointerPos) {
  // Like the painter, the ribbon stays put once a shot has started.
  if (_state != State::Drawing || !CanDraw()) return;
  _pointer = {pointerPos.x, pointerPos.y};
  MoveLandingMark(pointerPos);
}

void PainterGuide::OnPointerUp() {
  ShowLandingMark(false);
  if (_state != State::Drawing) {
    // Idle means a press without a drag, so the trails that the press switched on go off again. A
    // fade under way is left to finish.
    if (_state == State::Idle) SetTrailsEnabled(false);
    return;
  }
  _state = State::Fading;
  _releasedAt = platform::Time::ScaledTime();
  // The time noted when the drag began gives way to that of the oldest point still held, because
  // the wipe in FadeStep has to start at that point.
  if (_ribbon && !_ribbon->Points().empty()) _drawnFrom = _ribbon->Points().front().laidAt;
  for (auto* trail : {_rim.Get(), _ribbon.Get()}) {
    if (trail) trail->emitting = false;
  }
}

void PainterGuide::LateUpdate() {
  if (_state == State::Drawing) {
    // The object rests over the ball for the frame in which the drag began, so that the first
    // point can be laid there.
    if (platform::Time::FrameCount() > _startFrame && _ribbonObject) {
      _ribbonObject->GetTransform().SetPosition(GuidePoint(_pointer));
    }
  } else if (_state == State::Fading) {
    FadeStep();
  }
}

// The ribbon is wiped from its oldest point (at the ball) to its newest (at the release) over the
// fade, while it grows transparent.
void PainterGuide::FadeStep() {
  const double now = platform::Time::ScaledTime();
  const float progress = std::clamp(static_cast<float>((now - _releasedAt) / kFadeSeconds), 0.0f, 1.0f);
  if (progress >= 1.0f) {
    SetTrailsEnabled(false);
    _state = State::Idle;
    return;
  }
  // For a drag from 2.0 to 3.0 s, at 3.4 s the progress is 0.4 / 0.8 = 0.5 and the cut is 2.5. The
  // trail time becomes 0.9 s, which drops the points laid before 2.5, and the rim's alpha falls
  // from 0.6 to 0.3. The floor of 1e-3 keeps the time above zero.
  const double cut = _drawnFrom + (_releasedAt - _drawnFrom) * progress;
  for (auto* trail : {_rim.Get(), _ribbon.Get()}) {
    if (!trail) continue;
    trail->time = static_cast<float>(std::max(now - cut, 1e-3));
    platform::Color color = trail == _rim.Get() ? rimColor : ribbonColor;
    color.a *= 1.0f - progress;
    trail->startColor = color;
    trail->endColor = color;
  }
}

// This form searches for the controller on each call; a drag passes the one it kept instead.
bool PainterGuide::LandingPoint(Vec3 pointerPos, Vec3& landing) {
  const ShootingController* shooter = platform::FindFirst<ShootingController>();
  return shooter && LandingPoint(*shooter, pointerPos, landing);
}

bool PainterGuide::LandingPoint(const ShootingController& shooterRef, Vec3 pointerPos, Vec3& landing) {
  const ShootingController* shooter = &shooterRef;
  const platform::Camera* camera = platform::Camera::Main();
  if (!camera) return false;
  const platform::Ray ray = camera->ScreenPointToRay(pointerPos);
  platform::RaycastHit hit;
  if (!platform::Physics::Raycast(ray.origin, ray.direction, hit, ShootingController::kRayLength,
                                  TargetMask())) {
    return false;
  }
  landing = hit.point;
  if (!shooter->gateBoxCollider) return true;
  const Vec3 onGate = shooter->gateBoxCollider->ClosestPoint(landing);
  const bool nearGate = glm::distance(landing, onGate) <= ShootingController::kOnColliderTolerance;
  const bool nearBackground = shooter->backgroundCollider &&
                              glm::distance(landing, shooter->backgroundCollider->ClosestPoint(landing)) <=
                                  ShootingController::kOnColliderTolerance;
  // The same rule as ShootingController::AdjustTargetPoint, so change both together. A hit on the
  // pitch before the goal moves to the nearest gate point, and with a ball scale of 0.4 its height
  // becomes 0.2.
  if (!nearGate && !nearBackground) {
    const Vec3 ballScale = shooter->initialBallTransform
                               ? shooter->initialBallTransform->GetTransform().LocalScale()
                               : Vec3(1.0f);
    landing = Vec3(onGate.x, ballScale.x * 0.5f, onGate.z);
  }
  return true;
}

void PainterGuide::MoveLandingMark(Vec3 pointerPos) {
  Vec3 landing(0.0f);
  const platform::Camera* camera = platform::Camera::Main();
  // When the ray hits nothing, the mark keeps its last place and stays as visible as it was.
  if (!landingMark || !camera || !_shooter || !LandingPoint(*_shooter, pointerPos, landing)) return;
  const Vec3 screen = camera->WorldToScreenPoint(landing);
  landingMark->SetScreenPivot({screen.x, screen.y});
  ShowLandingMark(true);
}

void PainterGuide::ShowLandingMark(bool shown) {
  if (!landingMark) return;
  platform::GameObject& mark = landingMark->GetGameObject();
  // MoveLandingMark calls this on each drag event; without this return the pulse would restart
  // each time.
  if (mark.ActiveSelf() == shown) return;
  mark.SetActive(shown);
  platform::Transform& transform = landingMark->GetTransform();
  // The tween is killed before the scale is reset, or it would go on changing the scale.
  platform::Tweens::Kill(&transform);
  transform.SetLocalScale(Vec3(1.0f));
  // A gentle pulse while the finger is down.
  if (shown) {
    platform::TransformTweens::Scale(transform, kLandingMarkPulse, kLandingMarkPulseSeconds)
        .SetEase(platform::Ease::InOutQuad)
        .SetLoops(-1, platform::LoopType::Yoyo);
  }
}
