// Position, rotation and scale of a GameObject, and its place in the object hierarchy.
//
// Only the local pose is stored; world values are composed from the parent chain when asked for.
// Rotations follow the engine's Euler convention: degrees, applied about z, then x, then y
// (q = qy * qx * qz), and Euler angles read back in [0, 360).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace platform {

class GameObject;
namespace detail {
struct ComponentAccess;
}

class Transform {
 public:
  explicit Transform(GameObject& owner) : _gameObject(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& GetGameObject() const { return *_gameObject; }

  Transform* Parent() const { return _parent; }
  // keepWorldPose: the object stays where it is in the world; otherwise its local pose is kept.
  // Parenting to itself or to one of its descendants is refused (Error line).
  void SetParent(Transform* parent, bool keepWorldPose = true);
  Transform& Root();
  bool IsChildOf(const Transform& ancestor) const;  // true for itself too
  size_t ChildCount() const { return _children.size(); }
  Transform& Child(size_t index) const;
  // First direct child with that name (live objects only), or nullptr.
  Transform* Find(std::string_view childName) const;

  Vec3 Position() const;
  void SetPosition(Vec3 world);
  Vec3 LocalPosition() const { return _localPosition; }
  void SetLocalPosition(Vec3 local) {
    _localPosition = local;
    Touch();
  }

  Quat Rotation() const;
  void SetRotation(Quat world);
  Quat LocalRotation() const { return _localRotation; }
  void SetLocalRotation(Quat local);

  Vec3 EulerAngles() const;  // world, degrees
  void SetEulerAngles(Vec3 degrees);
  Vec3 LocalEulerAngles() const;
  void SetLocalEulerAngles(Vec3 degrees);

  Vec3 LocalScale() const { return _localScale; }
  void SetLocalScale(Vec3 scale) {
    _localScale = scale;
    Touch();
  }
  // World scale as the product of the scales up the chain (exact without rotated, skewed parents).
  Vec3 LossyScale() const;

  Vec3 Forward() const;  // +z of the object in world space
  Vec3 Right() const;    // +x
  Vec3 Up() const;       // +y

  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  // Directions are rotated only (neither scaled nor moved).
  Vec3 TransformDirection(Vec3 local) const;
  Vec3 InverseTransformDirection(Vec3 world) const;

  // Turns the object so Forward points at the target, with Up as close to worldUp as possible.
  void LookAt(Vec3 worldTarget, Vec3 worldUp = {0, 1, 0});

  Mat4 LocalToWorld() const;
  Mat4 WorldToLocal() const;
  Mat4 LocalMatrix() const;

  // Taken from a process-wide clock that advances on every change of a local pose or a parent, so a
  // world pose is unchanged since clock value T when no transform up its chain has a stamp above T.
  // The renderer keeps world-space copies of geometry that stays put and checks them this way.
  std::uint64_t PoseStamp() const { return _poseStamp; }
  // The highest stamp on the chain from this transform to its root.
  std::uint64_t ChainPoseStamp() const {
    std::uint64_t highest = _poseStamp;
    for (const Transform* at = _parent; at != nullptr; at = at->_parent)
      highest = std::max(highest, at->_poseStamp);
    return highest;
  }
  static std::uint64_t PoseClock() { return s_poseClock; }

 private:
  friend class GameObject;
  friend struct detail::ComponentAccess;
  void DetachChild(Transform& child);
  void Touch() { _poseStamp = ++s_poseClock; }

  static inline std::uint64_t s_poseClock = 0;

  GameObject* _gameObject;
  Transform* _parent = nullptr;
  std::vector<Transform*> _children;
  Vec3 _localPosition{0.0f};
  Quat _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 _localScale{1.0f};
  std::uint64_t _poseStamp = 0;
};

// The Euler convention of Transform, for code that stores rotations as angles.
Quat QuatFromEulerDegrees(Vec3 degrees);
Vec3 EulerDegreesFromQuat(Quat rotation);

}  // namespace platform
