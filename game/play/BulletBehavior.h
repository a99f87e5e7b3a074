// A turret's bullet: each time it is shown it starts afresh, pushed along its own forward direction.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace platform {
class Rigidbody;
}

class BulletBehavior : public platform::Component {
 public:
  platform::Ref<platform::Rigidbody> rb;
  float speed = 10.0f;  // the impulse's strength

 protected:
  void Awake() override;
  void OnEnable() override;
};
