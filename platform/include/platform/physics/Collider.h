// Base of the collider components. A collider gives its object a volume in the physics world: solid
// (bodies bounce off it, collision enter) or a trigger (nothing bounces, trigger enter). Its size is
// in the object's local units; the object's scale applies. The fields may be changed at any time:
// the physics world picks the change up before its next step.
#pragma once

#include "platform/core/Component.h"
#include "platform/physics/ColliderShape.h"

namespace platform {

class Rigidbody;

class Collider : public Component {
 public:
  bool isTrigger = false;
  Vec3 center{0.0f};

  // The shape as configured now, in local units.
  virtual ColliderShape Shape() const = 0;

  // The point of the collider's volume nearest to `point`, in world space; `point` itself when it
  // lies inside. Uses the object's current pose, whether or not physics has stepped since.
  Vec3 ClosestPoint(Vec3 point) const;

  // The body this collider moves with: a Rigidbody on its object, else on an ancestor; or nullptr.
  Rigidbody* AttachedRigidbody() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace platform
