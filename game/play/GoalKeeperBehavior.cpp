/*
 * Times a dive to meet the ball. The shot-start event runs StartSave, which measures the path,
 * picks an area and starts a routine that waits before setting the animator's area number. The
 * measurements are shared through fields, so CalculateFlyTime must run before GetClosestArea.
 * Touches arrive separately through OnBallTouched and do not affect the dive.
 */
#include "game/play/GoalKeeperBehavior.h"

#include <limits>

#include "game/play/BallBehavior.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/routine/Waits.h"
#include "platform/spline/BezierSpline.h"

void GoalKeeperBehavior::Awake() {
  _shootingStarted = BallBehavior::ShootingStarted.SubscribeScoped([this] { StartSave(); });
}

void GoalKeeperBehavior::OnDisable() {
  _shootingStarted.Release();
}

void GoalKeeperBehavior::Start() {
  anim = GetComponent<platform::Animator>();
  if (platform::GameObject* tagged = platform::FindWithTag("Ball"))
    ball = tagged->GetComponent<BallBehavior>();
  path = platform::FindFirst<platform::BezierSpline>();
  if (!anim || !ball || !path) {
    platform::Log::Error("The goalkeeper " + GetGameObject().Name() + " lacks " +
                         (!anim   ? "an animator"
                          : !ball ? "a ball"
                                  : "a shooting path") +
                         "; he will not dive");
  }
}

void GoalKeeperBehavior::StartSave() {
  if (!path || !ball) return;
  CalculateFlyTime();
  StartRoutine(SaveBall(GetClosestArea()));
}

// NearestPoint also fills normT, the path parameter of that point, so the length covers only the
// stretch up to it. A length of 10 at speed 5 gives 2 s.
void GoalKeeperBehavior::CalculateFlyTime() {
  interractionPoint = path->NearestPoint(GetTransform().Position(), normT, kNearestPointSamples,
                                         kNearestPointIterations, kNearestPointExtent);
  const float length = path->ApproximateLength(0.0f, normT, kLengthSamples);
  // A ball that does not move never arrives: the keeper goes at once rather than never.
  flyTime = ball->speed > 0.0f ? length / ball->speed : 0.0f;
}

// Empty slots are skipped but still count in the numbering. Distances 2.0, 0.5 and 0.5 return 2,
// since only a strictly smaller distance replaces the best.
int GoalKeeperBehavior::GetClosestArea() const {
  int closest = 0;
  float best = std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < keeperAreas.size(); ++i) {
    const platform::Collider* area = keeperAreas[i].Get();
    if (area == nullptr) continue;
    const float distance = glm::distance(interractionPoint, area->ClosestPoint(interractionPoint));
    if (distance < best) {
      best = distance;
      closest = static_cast<int>(i) + 1;
    }
  }
  return closest;
}

// With a flight of 1.5 s, area 2 waits 0.6 s and area 1 waits 0.94 s. If the flight is no longer
// than the dive time, the dive starts at once. Other area numbers leave animTime unchanged.
platform::Routine GoalKeeperBehavior::SaveBall(int areaNo) {
  if (areaNo == 1 || areaNo == 3) {
    animTime = shortDown;
  } else if (areaNo == 2) {
    animTime = middleHigh;
  }
  // The dive reaches its save `animTime` after it starts: it starts that long before the ball arrives.
  if (animTime < flyTime) co_await platform::WaitSeconds{flyTime - animTime};
  SetArea(areaNo);
}

void GoalKeeperBehavior::SetArea(int areaNo) {
  if (anim) anim->SetInteger(kAreaParameter, areaNo);
}

void GoalKeeperBehavior::SetAnimToIdle() {
  SetArea(kIdleArea);
}

// The flag and point are stored before the event goes out, so listeners can already read them.
void GoalKeeperBehavior::OnBallTouched(platform::Vec3 point) {
  if (_hasSaved) return;
  _hasSaved = true;
  _savePoint = point;
  BallSaved.Invoke();
}
