/*
 * Turns a drag into a three-point Bezier path for the ball. While the finger moves, ray hits on
 * the scene are collected; on release another ray gives the target, the drawn point farthest from
 * the straight line gives the bend, and the spline is rebuilt. Start looks up the spline whose
 * point objects are moved here. Other components follow through the events for the start and the
 * end of the drawing.
 */
#include "game/play/ShootingController.h"

#include <algorithm>
#include <cmath>

#include "game/flow/LevelManager.h"
#include "game/play/InputController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene3d/Camera.h"
#include "platform/spline/BezierSpline.h"

using platform::Vec3;

namespace {

constexpr size_t kStartIndex = 0;
constexpr size_t kCurveIndex = 1;
constexpr size_t kTargetIndex = 2;

// Where the lines of a shot may start from and end on.
std::uint32_t DrawingMask() {
  // IgnoreAtEnd is in this mask only: a stroke may cross such objects, but the ray for the target
  // passes through them.
  return platform::Layers::Mask({"Default", "IgnoreAtEnd", "NonTargatableRayObj"});
}
std::uint32_t TargetMask() {
  return platform::Layers::Mask({"Default", "NonTargatableRayObj"});
}

void SetPosition(const platform::Ref<platform::GameObject>& point, Vec3 position) {
  if (point) point->GetTransform().SetPosition(position);
}

Vec3 PositionOf(const platform::Ref<platform::GameObject>& point) {
  // A missing point reads as the world origin, so callers need no null check.
  return point ? point->GetTransform().Position() : Vec3(0.0f);
}

}  // namespace

Vec3 ShootingController::NearestPointOnFiniteLine(Vec3 start, Vec3 end, Vec3 pnt) {
  const Vec3 line = end - start;
  const float len = glm::length(line);
  const Vec3 direction = len > 0.00001f ? line / len : Vec3(0.0f);
  // From (0,0,0) to (0,0,10), the point (3,0,4) gives t = 4 and so (0,0,4), while a point at z =
  // 12 is held at the end. A line of no length gives its start.
  const float t = std::clamp(glm::dot(pnt - start, direction), 0.0f, len);
  return start + direction * t;
}

Vec3 ShootingController::GetPointAfterLengthThroughDir(Vec3 from, Vec3 through, float length) {
  const Vec3 offset = through - from;
  const float distance = glm::length(offset);
  if (distance <= 0.0f) return from;
  // From (0,0,4) through (3,0,4) with length 2 this gives (2,0,4). Two equal points have no
  // direction, hence the early return.
  return from + offset / distance * length;
}

bool ShootingController::IsPointOnCriticalPosition(Vec3 point) const {
  const float ballZ = BallPosition().z;
  const float deltaZ = std::abs(TargetPosition().z - ballZ);
  // With the ball at z = 0 and the target at z = 38, the limits are about 6.33 and 23, and only
  // points strictly between them may bend the shot. Adding the distance to the ball's z takes for
  // granted that the goal lies toward larger z.
  const float limitNearTarget = ballZ + deltaZ * 23.0f / 38.0f;
  const float limitNearBall = ballZ + deltaZ / 6.0f;
  return !(point.z > limitNearBall && point.z < limitNearTarget);
}

float ShootingController::GetSafeDistanceFromBall() const {
  return glm::length(BallPosition()) + kSafeDistanceMargin;
}

void ShootingController::OnEnable() {
  _subscriptions.push_back(
      InputController::DragBegin.SubscribeScoped([this](Vec3 position) { OnDragBegin(position); }));
  _subscriptions.push_back(
      InputController::PointerUp.SubscribeScoped([this](Vec3 position) { OnPointerUp(position); }));
  _subscriptions.push_back(
      InputController::Dragging.SubscribeScoped([this](Vec3 position) { OnDraging(position); }));
}

void ShootingController::OnDisable() {
  _subscriptions.clear();
}

void ShootingController::Start() {
  if (!initialBallTransform) platform::Log::Error("ShootingController has no initial ball transform");
  SetInitialPathPoints();
}

void ShootingController::SetInitialPathPoints() {
  shootingPath = platform::FindFirst<platform::BezierSpline>();
  // On failure the point references are left as they are, and SetPosition ignores empty ones.
  if (!shootingPath || shootingPath->Count() <= kTargetIndex) {
    platform::Log::Error("ShootingController needs an active Bezier spline with three points");
    return;
  }
  startPoint = &shootingPath->PointTransform(kStartIndex).GetGameObject();
  curvePoint = &shootingPath->PointTransform(kCurveIndex).GetGameObject();
  targetPoint = &shootingPath->PointTransform(kTargetIndex).GetGameObject();
}

bool ShootingController::CanDrawCheck() const {
  const LevelManager* levelManager = LevelManager::instance();
  return levelManager != nullptr && levelManager->canDraw;
}

void ShootingController::OnDragBegin(Vec3 /*pointerPos*/) {
  // A drag start during a drawing is ignored, so listeners hear of each stroke once.
  if (!CanDrawCheck() || isDrawing) return;
  drawingStarted.Invoke();
  isDrawing = true;
}

void ShootingController::OnDraging(Vec3 pointerPos) {
  if (isDrawing) AddPointsToDrawingPointsList(pointerPos);
}

void ShootingController::OnPointerUp(Vec3 pointerPos) {
  if (CanDrawCheck() && isDrawing) DrawShootingPath(pointerPos);
}

bool ShootingController::CastFromScreen(Vec3 pointerPos, std::uint32_t layerMask, Vec3& hitPoint,
                                        std::string* hitName) {
  const platform::Camera* camera = platform::Camera::Main();
  if (camera == nullptr) {
    platform::Log::Error("ShootingController found no main camera");
    return false;
  }
  const platform::Ray ray = camera->ScreenPointToRay(pointerPos);
  platform::RaycastHit hit;
  // A miss leaves `hitPoint` and `hitName` untouched.
  if (!platform::Physics::Raycast(ray.origin, ray.direction, hit, kRayLength, layerMask)) return false;
  hitPoint = hit.point;
  if (hitName && hit.gameObject) *hitName = hit.gameObject->Name();
  return true;
}

void ShootingController::AddPointsToDrawingPointsList(Vec3 pointerPos) {
  Vec3 point(0.0f);
  if (!CastFromScreen(pointerPos, DrawingMask(), point)) return;
  // Hits level with the ball or behind it are dropped, since the shot runs toward larger z.
  if (point.z <= BallPosition().z) return;
  if (point.y < minPathHeight) point.y = minPathHeight;
  drawingPointsList.push_back(point);
}

void ShootingController::DrawShootingPath(Vec3 pointerPos) {
  isDrawing = false;
  Vec3 hitPoint(0.0f);
  std::string hitName;
  if (CastFromScreen(pointerPos, TargetMask(), hitPoint, &hitName)) {
    SetPosition(startPoint, BallPosition());
    SetPosition(targetPoint, hitPoint);
    // The target has to be final before the next steps, which measure the drawn points against the
    // line from start to target.
    AdjustTargetPoint();
    platform::Log::Info(hitName);
  }
  HandleFarestVariables();
  AdjustCurvePoint();
  // Rebuilt before the events fire, so that listeners find the finished path.
  if (shootingPath) shootingPath->AutoConstruct();
  drawingFinished.Invoke();
  drawingFinishedWithTargetPoint.Invoke(TargetPosition());
}

void ShootingController::AdjustTargetPoint() {
  if (!gateBoxCollider) {
    platform::Log::Error("ShootingController has no gate box collider; the target stays where it was");
    return;
  }
  const Vec3 target = TargetPosition();
  const Vec3 onGate = gateBoxCollider->ClosestPoint(target);
  const bool nearGate = glm::distance(target, onGate) <= kOnColliderTolerance;
  const bool nearBackground =
      backgroundCollider &&
      glm::distance(target, backgroundCollider->ClosestPoint(target)) <= kOnColliderTolerance;
  // A target on the gate or the background stays where the ray hit. PainterGuide::LandingPoint
  // repeats this rule for its mark, so the two must change together.
  if (nearGate || nearBackground) return;
  // On the ground inside the goal mouth, one ball radius up.
  SetPosition(targetPoint, Vec3(onGate.x, BallScale().x * 0.5f, onGate.z));
}

void ShootingController::HandleFarestVariables() {
  const Vec3 start = StartPosition();
  const Vec3 target = TargetPosition();
  for (const Vec3& point : drawingPointsList) {
    const float distance = glm::distance(point, NearestPointOnFiniteLine(start, target, point));
    // Of points equally far from the line the first one wins, and points too close to the ball or
    // the goal do not count.
    if (distance > farestDistance && !IsPointOnCriticalPosition(point)) {
      farestDistance = distance;
      farestPoint = point;
    }
  }
}

void ShootingController::AdjustCurvePoint() {
  const Vec3 start = StartPosition();
  const Vec3 target = TargetPosition();
  // With a limit of 2, a point 3 units off the line is pulled in to 2 units on the same side,
  // which bounds how far a shot can bend.
  if (farestDistance > curveLimit) {
    const Vec3 onLine = NearestPointOnFiniteLine(start, target, farestPoint);
    farestPoint = GetPointAfterLengthThroughDir(onLine, farestPoint, curveLimit);
  }
  // For a target at height 2, a bend drawn at 0.5 is raised to 1, provided it is far enough from
  // the start.
  const float halfTargetHeight = target.y * 0.5f;
  const bool lift =
      farestPoint.y < halfTargetHeight && glm::distance(farestPoint, start) > GetSafeDistanceFromBall();
  Vec3 curve = lift ? Vec3(farestPoint.x, halfTargetHeight, farestPoint.z) : farestPoint;
  const float lowest = BallScale().y * 0.5f;
  // The bend is kept at least half the ball's height up, and the lift factor is applied after
  // that.
  if (curve.y < lowest) curve.y = lowest;
  curve.y *= kCurveLift;
  SetPosition(curvePoint, curve);
}

Vec3 ShootingController::BallPosition() const {
  return PositionOf(initialBallTransform);
}

Vec3 ShootingController::BallScale() const {
  // Without a ball the scale counts as 1, which makes the radius 0.5.
  return initialBallTransform ? initialBallTransform->GetTransform().LocalScale() : Vec3(1.0f);
}

Vec3 ShootingController::StartPosition() const {
  // Matches the ball's place only once DrawShootingPath has moved the spline's first point there.
  return PositionOf(startPoint);
}

Vec3 ShootingController::TargetPosition() const {
  return PositionOf(targetPoint);
}
