// The aim marker: shown at the end of a freshly drawn path, hidden on the ball's first hit.
// It must not sit on the marker object itself, or hiding the marker would silence it.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class AimBehaviour : public platform::Component {
 public:
  platform::Ref<platform::GameObject> aimObject;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ShowAt(platform::Vec3 targetPoint);
  void Hide();

  std::vector<platform::Subscription> _subscriptions;
};
