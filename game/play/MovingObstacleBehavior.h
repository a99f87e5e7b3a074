// An obstacle that slides between two points and back, for ever, easing in and out at each end. The
// one-way trip takes 20 / `speed` seconds; the end points are read once, before the first frame.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"

class MovingObstacleBehavior : public platform::Component {
 public:
  static constexpr float kTravelFactor = 20.0f;

  platform::Ref<platform::GameObject> startPoint;
  platform::Ref<platform::GameObject> endPoint;
  platform::Ref<platform::GameObject> movingObject;
  float speed = 4.0f;
  float duration = 0.0f;

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;
};
