// Records the player's drag as world points and shapes the three-point shooting path from it when
// the finger lifts: the start at the ball, a target on the goal, and a curve point taken from the
// sampled point farthest off the straight start-target line (only points in the middle stretch of the
// shot count), limited sideways and lifted when it would run low.
//
// One controller serves one shot: each sub-level's content has its own, with exactly one active
// Bezier spline whose first three child points are start, curve and target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace platform {
class BezierSpline;
class Collider;
}  // namespace platform

class ShootingController : public platform::Component {
 public:
  static constexpr float kRayLength = 100.0f;
  static constexpr float kOnColliderTolerance = 0.5f;
  static constexpr float kSafeDistanceMargin = 5.0f;
  static constexpr float kCurveLift = 1.5f;

  platform::Ref<platform::BezierSpline> shootingPath;
  platform::Ref<platform::GameObject> startPoint;
  platform::Ref<platform::GameObject> curvePoint;
  platform::Ref<platform::GameObject> targetPoint;
  // Scene settings: the ball's resting place (its scale gives the ball's size), the goal mouth and the
  // backdrop behind the goal.
  platform::Ref<platform::GameObject> initialBallTransform;
  platform::Ref<platform::Collider> gateBoxCollider;
  platform::Ref<platform::Collider> backgroundCollider;

  const float curveLimit = 7.0f;
  bool isDrawing = false;
  std::vector<platform::Vec3> drawingPointsList;
  const float minPathHeight = 1.0f;
  float farestDistance = 0.0f;
  platform::Vec3 farestPoint{0.0f};

  static inline platform::Event<> drawingStarted;
  static inline platform::Event<> drawingFinished;
  static inline platform::Event<platform::Vec3> drawingFinishedWithTargetPoint;

  // The point of the segment start-end nearest to pnt (start itself for a degenerate segment).
  static platform::Vec3 NearestPointOnFiniteLine(platform::Vec3 start, platform::Vec3 end,
                                                 platform::Vec3 pnt);
  // The point `length` away from `from` in the direction of `through`.
  static platform::Vec3 GetPointAfterLengthThroughDir(platform::Vec3 from, platform::Vec3 through,
                                                      float length);

  // Points outside the middle stretch of the shot (toward ball or target) may not shape the curve.
  bool IsPointOnCriticalPosition(platform::Vec3 point) const;
  float GetSafeDistanceFromBall() const;

  // The input handlers (screen position in pixels, as (x, y, 0)).
  void OnDragBegin(platform::Vec3 pointerPos);
  void OnDraging(platform::Vec3 pointerPos);
  void OnPointerUp(platform::Vec3 pointerPos);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void SetInitialPathPoints();
  bool CanDrawCheck() const;
  void AddPointsToDrawingPointsList(platform::Vec3 pointerPos);
  void DrawShootingPath(platform::Vec3 pointerPos);
  void AdjustTargetPoint();
  void HandleFarestVariables();
  void AdjustCurvePoint();

  platform::Vec3 BallPosition() const;
  platform::Vec3 BallScale() const;
  platform::Vec3 StartPosition() const;
  platform::Vec3 TargetPosition() const;
  // Casts from the main camera through a screen position; false when nothing was hit.
  static bool CastFromScreen(platform::Vec3 pointerPos, std::uint32_t layerMask, platform::Vec3& hitPoint,
                             std::string* hitName = nullptr);

  std::vector<platform::Subscription> _subscriptions;
};
