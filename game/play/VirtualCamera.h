// A camera rig that the main camera follows: while this component is active, the main camera sits
// at the follow target plus an offset (in world axes) and looks at the look-at target. With no
// follow target the main camera keeps its place; with no look-at target it keeps its rotation.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class VirtualCamera : public platform::Component {
 public:
  platform::Ref<platform::GameObject> follow;
  platform::Ref<platform::GameObject> lookAt;
  platform::Vec3 followOffset{0.0f, 3.0f, -6.0f};
  platform::Vec3 lookAtOffset{0.0f};

  // Places the main camera now (also done every late update).
  void Apply() const;

 protected:
  void LateUpdate() override { Apply(); }
};
