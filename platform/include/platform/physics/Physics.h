// Scene-level physics queries: ray casts by layer, gravity.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/core/Math.h"

namespace platform {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct RaycastHit {
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
  float distance = 0.0f;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the body the collider belongs to, if any
  GameObject* gameObject = nullptr;
  Transform* transform = nullptr;
};

class Physics {
 public:
  static constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // The nearest collider along the ray within maxDistance whose object's layer is in layerMask
  // (build one with Layers::Mask). Trigger colliders are hit too unless hitTriggers is false. A ray
  // that starts inside a collider does not hit that collider.
  static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                      std::uint32_t layerMask = kAllLayers, bool hitTriggers = true);

  static Vec3 Gravity();  // (0, -9.81, 0) by default
  static void SetGravity(Vec3 gravity);

  // Pushes moved Transforms to the physics world now (queries and steps do it themselves).
  static void SyncTransforms();
};

}  // namespace platform
