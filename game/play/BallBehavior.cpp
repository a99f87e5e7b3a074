/*
 * Flies the ball along a drawn spline and reports the shot's outcome. A finished drawing makes the
 * path ready, Update then advances the ball each frame, and collisions, triggers or the path's end
 * settle currentState. The first HitSomething starts a delay, after which JudgeAfterDelay fires
 * ShootingFinished with the result. The events are class-wide, and the ball listens to its own
 * HitSomething to start that delay.
 */
#include "game/play/BallBehavior.h"

#include <algorithm>

#include "game/flow/PlayerData.h"
#include "game/flow/UpgradeController.h"
#include "game/play/ShootingController.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/routine/Waits.h"
#include "platform/spline/BezierSpline.h"
#include "platform/time/Time.h"

using platform::Quat;
using platform::Vec3;

namespace {

constexpr const char* kPhysicalObjectTag = "PhysicalObject";
constexpr const char* kScoreDeterminatorTag = "ScoreDeterminator";
constexpr const char* kBackgroundRayLimitTag = "BackgroundRayLimit";
constexpr const char* kCollectableTag = "Collectable";

// The rotation whose forward (+z) is `forward` and whose up (+y) leans toward `up`.
Quat LookRotation(Vec3 forward, Vec3 up) {
  const Vec3 f = glm::normalize(forward);
  Vec3 right = glm::cross(up, f);
  // The cross product vanishes when up is parallel to forward, and normalizing it would give NaN.
  // With both along +y, the z axis serves instead and right becomes -x; if forward lies along z
  // too, the x axis is used.
  if (glm::length(right) < 1e-6f) right = glm::cross(Vec3(0.0f, 0.0f, 1.0f), f);
  if (glm::length(right) < 1e-6f) right = Vec3(1.0f, 0.0f, 0.0f);
  right = glm::normalize(right);
  const Vec3 u = glm::cross(f, right);
  return glm::quat_cast(glm::mat3(right, u, f));
}

}  // namespace

void BallBehavior::Awake() {
  spline = platform::FindFirst<platform::BezierSpline>();
  _speedUpgraded = UpgradeController::BallSpeedUpgraded.SubscribeScoped([this] { SetSpeed(); });
}

void BallBehavior::Start() {
  rb = GetComponent<platform::Rigidbody>();
  if (rb) {
    rb->SetVelocity(Vec3(0.0f));
    rb->SetAngularVelocity(Vec3(0.0f));
  } else {
    platform::Log::Error("The ball " + GetGameObject().Name() + " has no physics body");
  }
  SetSpeed();
  _hitSomething = HitSomething.SubscribeScoped([this] { StartJudgingCountdown(); });
  _drawingFinished = ShootingController::drawingFinished.SubscribeScoped([this] { SetPathReady(); });
}

void BallBehavior::OnDestroy() {
  // The handlers capture this, so they are released before the ball is gone.
  _speedUpgraded.Release();
  _hitSomething.Release();
  _drawingFinished.Release();
}

void BallBehavior::SetSpeed() {
  UpgradeController* upgrades = UpgradeController::instance();
  // Without a controller the ball keeps the speed it has.
  if (upgrades == nullptr) return;
  speed = UpgradeController::CoefForLevel(upgrades->ballSpeed, PlayerData::Instance().BallSpeedLevel,
                                          "ballSpeed");
}

void BallBehavior::Update() {
  if (!isHit && isPathReady) {
    Execute(platform::Time::DeltaTime());
    // Fired after the first step, so listeners find the ball already moved along its path.
    if (isFirstFrameOfInvoke) {
      ShootingStarted.Invoke();
      isFirstFrameOfInvoke = false;
    }
  }
  if (NormalizedT() >= 1.0f) {
    // At the end of its path the ball reports a hit every frame; the countdown starts only once.
    isHit = true;
    // A ball that has scored reaches the end of its path too and keeps its result.
    if (currentState == BallState::Neutral) currentState = BallState::Missed;
    HitSomething.Invoke();
  }
}

void BallBehavior::Execute(float deltaTime) {
  if (!spline) return;
  // Covers speed times deltaTime: at speed 10 and a 0.02 s frame, 0.2 units. The steps below read
  // m_normalizedT after this advance, so velocity and rotation match the new position.
  forceTargetPos = spline->MoveAlong(m_normalizedT, speed * deltaTime, kMoveAccuracy);
  GetTransform().SetPosition(forceTargetPos);
  GiveVelocity();
  TurnTowardPath(deltaTime);
  MarkPathEnd();
  if (rb) rb->SetAngularVelocity(artificialAngularVelocity);
}

void BallBehavior::GiveVelocity() {
  // The body moves the way the ball travels along its path, so that physics carries it on naturally
  // once the flight along the path ends.
  const Vec3 direction = TravelDirection();
  if (rb) rb->SetVelocity(direction * (speed * forceCoefficient));
  artificialAngularVelocity = direction * (angularCoefficient * speed * kSpinFactor);
}

Vec3 BallBehavior::TravelDirection() const {
  if (!spline) return Vec3(0.0f);
  const Vec3 tangent = spline->TangentAt(m_normalizedT);
  // Travelling backward along the spline reverses the tangent, so velocity and spin still point
  // the way the ball goes.
  return MovingForward() ? tangent : -tangent;
}

// Uses spline without a test; Execute has already returned if there is none.
void BallBehavior::TurnTowardPath(float deltaTime) {
  const platform::BezierSegment segment = spline->SegmentAt(m_normalizedT);
  Vec3 tangent = segment.Tangent();
  if (!MovingForward()) tangent = -tangent;
  // A tangent of almost no length gives no direction to face, so the rotation stays as it is.
  if (glm::length(tangent) < 1e-6f) return;
  const Quat target = LookRotation(tangent, segment.Normal());
  // A modifier of 10 and a 0.02 s frame turn the ball by 0.2 of the remaining angle. The upper
  // limit keeps a long frame from turning it past the target.
  const float fraction = std::clamp(rotationLerpModifier * deltaTime, 0.0f, 1.0f);
  GetTransform().SetRotation(glm::normalize(glm::slerp(GetTransform().Rotation(), target, fraction)));
}

void BallBehavior::MarkPathEnd() {
  if (m_normalizedT >= 1.0f) {
    m_normalizedT = 1.0f;
    // Fires once per arrival; dropping below 1 arms it again.
    if (!onPathCompletedCalledAt1) {
      onPathCompletedCalledAt1 = true;
      onPathCompleted.Invoke();
    }
  } else {
    onPathCompletedCalledAt1 = false;
  }
}

void BallBehavior::OnCollisionEnter(const platform::Collision& collision) {
  if (collision.otherTag != kPhysicalObjectTag) return;
  EndFlightAsMiss();
  HitSomething.Invoke();
}

void BallBehavior::OnTriggerEnter(platform::GameObject& other) {
  // Tested against Scored rather than Neutral, so a ball already marked Missed still becomes a
  // goal if it gets here before the judging.
  if (other.CompareTag(kScoreDeterminatorTag) && currentState != BallState::Scored) {
    // A scoring ball keeps following its path.
    HitSomething.Invoke();
    HitScoreDeterminator.Invoke();
    // Set after the events; the countdown they may start reads the state only after its wait.
    currentState = BallState::Scored;
  } else if (other.CompareTag(kBackgroundRayLimitTag)) {
    HitSomething.Invoke();
    EndFlightAsMiss();
  } else if (other.CompareTag(kCollectableTag)) {
    CollectableHit.Invoke();
    other.SetActive(false);
  }
}

void BallBehavior::EndFlightAsMiss() {
  isHit = true;
  // Only a Neutral ball turns into a miss, so hitting something after scoring does not cancel the
  // goal.
  if (currentState == BallState::Neutral) currentState = BallState::Missed;
}

void BallBehavior::StartJudgingCountdown() {
  // HitSomething can fire many times for one shot; the flag leaves one countdown and so one
  // verdict.
  if (isDelayStarted || !GetGameObject().ActiveInHierarchy()) return;
  isDelayStarted = true;
  StartRoutine(JudgeAfterDelay());
}

platform::Routine BallBehavior::JudgeAfterDelay() {
  co_await platform::WaitSeconds{kJudgingDelaySeconds};
  // Stops a scoring ball that is still following its path.
  isPathReady = false;
  if (!GetGameObject().ActiveInHierarchy()) co_return;
  // A ball still Neutral at this point reports no result.
  if (currentState == BallState::Missed) {
    ShootingFinished.Invoke(false);
  } else if (currentState == BallState::Scored) {
    ShootingFinished.Invoke(true);
  }
}
