// The goalkeeper: when the shot starts it finds where the drawn path passes nearest to him and how
// long the ball needs to get there, picks the nearest of his save areas and starts the dive toward it
// so late that the dive reaches its save at the moment the ball arrives (a dive to a side area takes
// `shortDown` seconds up to the save, the leap to the middle `middleHigh`). The dive's clip brings him
// back to idle through SetAnimToIdle.
//
// The save itself is physical: his body and gloves are solid, and a ball they touch ends its flight
// (GoalKeeperTouch on each of them tells him, and BallSaved goes out, for the game's feedback).
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/routine/Routine.h"

namespace platform {
class Animator;
class BezierSpline;
class Collider;
}  // namespace platform

class BallBehavior;

class GoalKeeperBehavior : public platform::Component {
 public:
  static constexpr const char* kAreaParameter = "areaNo";
  static constexpr int kIdleArea = -1;
  static constexpr int kNearestPointSamples = 100;
  static constexpr int kNearestPointIterations = 7;
  static constexpr float kNearestPointExtent = 0.025f;
  static constexpr int kLengthSamples = 50;

  platform::Ref<platform::BezierSpline> path;
  platform::Ref<BallBehavior> ball;
  // The save areas, set in the scene; area number = position + 1.
  std::vector<platform::Ref<platform::Collider>> keeperAreas;
  platform::Ref<platform::Animator> anim;
  float animTime = 0.0f;
  // Fixed in the component: dive times up to the save, for the side areas (1, 3) and the middle (2).
  const float shortDown = 0.56f;
  const float middleHigh = 0.9f;
  float flyTime = 0.0f;
  float normT = 0.0f;
  platform::Vec3 interractionPoint{0.0f};

  // The keeper touched the ball of this shot (the first touch of a keeper in a shot).
  static inline platform::Event<> BallSaved;

  // Called by the dive clips when the keeper is back on his feet.
  void SetAnimToIdle();

  // The steps of the save, in the order ShootingStarted runs them.
  void CalculateFlyTime();
  // The nearest save area to `interractionPoint` (1-based); ties keep the earlier; 0 without areas.
  int GetClosestArea() const;
  void StartSave();

  // True once the ball touched the keeper's body or gloves in this sub-level.
  bool HasSaved() const { return _hasSaved; }
  // Where the ball touched him (valid when HasSaved()).
  platform::Vec3 SavePoint() const { return _savePoint; }
  // From GoalKeeperTouch: the ball met one of his solid parts.
  void OnBallTouched(platform::Vec3 point);

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;

 private:
  platform::Routine SaveBall(int areaNo);
  void SetArea(int areaNo);

  platform::Subscription _shootingStarted;
  bool _hasSaved = false;
  platform::Vec3 _savePoint{0.0f};
};
