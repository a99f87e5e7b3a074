// The ball: it rests until a shooting path has been drawn, then travels along it at the ball-speed
// upgrade's speed, handing its motion to the physics body every frame. The flight along the path
// ends on a solid obstacle, a background limit or the path's end; physics carries the ball on from
// there. Every hit event starts (once) the judging countdown, and 1.5 s after the first one the shot
// is reported as a goal or a miss.
//
// Hidden balls of earlier sub-levels stay subscribed until their level instance is destroyed; the
// active-in-hierarchy tests keep them from acting.
#pragma once

#include "game/flow/ShotEvents.h"
#include "game/play/BallState.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/routine/Routine.h"
#include "platform/spline/SplineWalker.h"

namespace platform {
class BezierSpline;
class Rigidbody;
}  // namespace platform

class BallBehavior : public platform::SplineWalker {
 public:
  static constexpr float kJudgingDelaySeconds = 1.5f;
  static constexpr int kMoveAccuracy = 3;
  static constexpr float kSpinFactor = 20.0f;

  platform::Ref<platform::BezierSpline> spline;
  // Invoked once for each arrival at the end of the path.
  platform::Event<> onPathCompleted;
  float speed = 5.0f;
  float forceCoefficient = 5.0f;
  float angularCoefficient = 1.0f;
  float rotationLerpModifier = 10.0f;
  float m_normalizedT = 0.0f;
  bool isGoingForward = true;
  bool onPathCompletedCalledAt1 = false;
  platform::Ref<platform::Rigidbody> rb;
  platform::Vec3 forceTargetPos{0.0f};
  platform::Vec3 artificialAngularVelocity{0.0f};
  bool isHit = false;
  bool isPathReady = false;
  bool isDelayStarted = false;
  bool isFirstFrameOfInvoke = true;
  BallState currentState = BallState::Neutral;

  // The shot's lists live below the play code, where the level flow hears them (ShotEvents).
  static inline platform::Event<>& ShootingStarted = ShotEvents::ShootingStarted;
  static inline platform::Event<>& HitSomething = ShotEvents::HitSomething;
  static inline platform::Event<>& HitScoreDeterminator = ShotEvents::HitScoreDeterminator;
  static inline platform::Event<>& CollectableHit = ShotEvents::CollectableHit;
  static inline platform::Event<bool>& ShootingFinished = ShotEvents::ShootingFinished;

  platform::BezierSpline* Spline() const override { return spline.Get(); }
  bool MovingForward() const override { return (speed > 0.0f) == isGoingForward; }
  float NormalizedT() const override { return m_normalizedT; }
  void SetNormalizedT(float t) override { m_normalizedT = t; }
  void Execute(float deltaTime) override;

  // Hands the path motion of this frame to the physics body.
  void GiveVelocity();

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnCollisionEnter(const platform::Collision& collision) override;
  void OnTriggerEnter(platform::GameObject& other) override;

 private:
  void SetSpeed();
  void SetPathReady() { isPathReady = true; }
  void EndFlightAsMiss();
  void StartJudgingCountdown();
  platform::Routine JudgeAfterDelay();
  void TurnTowardPath(float deltaTime);
  void MarkPathEnd();
  // The unit direction of travel along the path at the current position.
  platform::Vec3 TravelDirection() const;

  platform::Subscription _speedUpgraded;
  platform::Subscription _hitSomething;
  platform::Subscription _drawingFinished;
};
