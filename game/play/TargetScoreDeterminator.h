// A score target: it wobbles gently while it waits, and when the ball enters it, it shakes hard,
// shrinks to nothing and disappears.
#pragma once

#include "platform/core/Component.h"

class TargetScoreDeterminator : public platform::Component {
 public:
  static constexpr float kIdleShakeDuration = 2.0f;
  static constexpr float kIdleShakeStrength = 0.05f;
  static constexpr int kIdleShakeVibrato = 5;
  static constexpr float kIdleShakeRandomness = 50.0f;
  static constexpr float kHitShakeDuration = 0.3f;
  static constexpr float kHitShakeStrength = 0.3f;
  static constexpr int kHitShakeVibrato = 7;
  static constexpr float kShrinkDuration = 0.3f;

 protected:
  void Start() override;
  void OnTriggerEnter(platform::GameObject& other) override;

 private:
  void PlayHitAnimation();
  void Shrink();
};
