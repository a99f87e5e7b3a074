// The shot's class-wide callback lists. The ball (game/play) fires them and names them as its own
// (BallBehavior::ShootingFinished, ...); the level flow, which sits below the play code, listens to
// them here.
#pragma once

#include "platform/core/Event.h"

struct ShotEvents {
  static inline platform::Event<> ShootingStarted;
  static inline platform::Event<> HitSomething;
  static inline platform::Event<> HitScoreDeterminator;
  static inline platform::Event<> CollectableHit;
  static inline platform::Event<bool> ShootingFinished;  // true for a goal
};
