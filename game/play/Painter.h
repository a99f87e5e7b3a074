// Shows the drag: a trail that follows the finger at a fixed depth in front of the main camera.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace platform {
class TrailRenderer;
}

class Painter : public platform::Component {
 public:
  static constexpr float kDepthInFrontOfCamera = 10.0f;

  bool isDrawable = false;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void OnDragBegin(platform::Vec3 pointerPos);
  void OnDragging(platform::Vec3 pointerPos);
  void OnPointerUp();
  void MoveUnder(platform::Vec3 pointerPos);
  void SetTrailEnabled(bool enabled);

  platform::Ref<platform::TrailRenderer> _trail;
  std::vector<platform::Subscription> _subscriptions;
};
