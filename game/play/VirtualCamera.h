// A camera rig that the main camera follows: while this component is active, the main camera sits
// at the follow target plus an offset (in world axes) and looks at the look-at target. With no
// follow target the main camera keeps its place; with no look-at target it keeps its rotation.
//
// Both targets are held inside a box (followLimitMin..followLimitMax, world) before the offsets
// apply: a ball that flies on past the goal, over the bar or into the corner is followed only to the
// box's edge, so the view stays on the pitch instead of ending in the stands.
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
  platform::Vec3 followLimitMin{-1e6f};
  platform::Vec3 followLimitMax{1e6f};

  // A target's position held inside the follow box.
  platform::Vec3 Bounded(platform::Vec3 position) const;

  // Places the main camera now (also done every late update).
  void Apply() const;

 protected:
  void LateUpdate() override { Apply(); }
};
