/*
 * Stores each object's position, rotation and scale relative to its parent and works out world
 * values by walking up the parent chain on every call. The world setters go the other way, turning
 * a world value into the parent's space and keeping only the local result. SetParent reads the
 * world pose, relinks the lists, then can write that pose back through those setters. The walks
 * stop only at a null parent, so the links must never form a loop.
 */
#include "platform/core/Transform.h"

#include <cassert>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "ComponentAccess.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"

namespace platform {

namespace {

constexpr float kDegrees = 57.29577951308232f;

// fmod keeps the sign of its input, so -90 stays -90 and becomes 270 here. The last test matters
// after the addition: -0.000001 plus 360 rounds to exactly 360, which must come back as 0.
float Wrap360(float degrees) {
  float wrapped = std::fmod(degrees, 360.0f);
  if (wrapped < 0.0f) wrapped += 360.0f;
  if (wrapped >= 360.0f) wrapped -= 360.0f;
  return wrapped;
}

Vec3 SafeDivide(Vec3 value, Vec3 by) {
  Vec3 result;
  for (int i = 0; i < 3; ++i) result[i] = by[i] != 0.0f ? value[i] / by[i] : value[i];
  return result;
}

}  // namespace

// Applied to a vector, the product turns about z first, then x, then y. EulerDegreesFromQuat takes
// apart this same order, so the two must change together.
Quat QuatFromEulerDegrees(Vec3 degrees) {
  Vec3 radians = degrees / kDegrees;
  Quat qx = glm::angleAxis(radians.x, Vec3(1, 0, 0));
  Quat qy = glm::angleAxis(radians.y, Vec3(0, 1, 0));
  Quat qz = glm::angleAxis(radians.z, Vec3(0, 0, 1));
  return glm::normalize(qy * qx * qz);
}

Vec3 EulerDegreesFromQuat(Quat rotation) {
  // For R = Ry * Rx * Rz: r12 = -sin x, r02 / r22 = tan y, r10 / r11 = tan z (row, column).
  glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
  auto r = [&](int row, int column) { return m[column][row]; };
  float sinX = glm::clamp(-r(1, 2), -1.0f, 1.0f);
  float x = std::asin(sinX);
  float y;
  float z;
  if (std::abs(sinX) < 0.99999f) {
    y = std::atan2(r(0, 2), r(2, 2));
    z = std::atan2(r(1, 0), r(1, 1));
  } else {  // gimbal lock: z folds into y
    // At x = 90 only the difference between y and z counts, so (90, 30, 10) comes back as (90, 20,
    // 0): other angles, same rotation.
    y = std::atan2(-r(2, 0), r(0, 0));
    z = 0.0f;
  }
  return {Wrap360(x * kDegrees), Wrap360(y * kDegrees), Wrap360(z * kDegrees)};
}

void Transform::SetParent(Transform* parent, bool keepWorldPose) {
  if (parent == _parent) return;
  // IsChildOf also counts the object itself, so this one test refuses both self-parenting and a
  // loop through a descendant.
  if (parent && parent->IsChildOf(*this)) {
    Log::Error("\"" + GetGameObject().Name() + "\" cannot become a child of itself or of its own child \"" +
               parent->GetGameObject().Name() + "\"");
    return;
  }
  if (parent && (!parent->GetGameObject().IsAlive() || parent->GetGameObject().DestroyBegun())) {
    Log::Error("\"" + GetGameObject().Name() + "\" cannot become a child of the destroyed object \"" +
               parent->GetGameObject().Name() + "\"");
    return;
  }
  Vec3 worldPosition = Position();
  Quat worldRotation = Rotation();
  Vec3 worldScale = LossyScale();
  if (_parent) _parent->DetachChild(*this);
  _parent = parent;
  Touch();
  if (parent) parent->_children.push_back(this);
  if (keepWorldPose) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
    // Worked out per axis: a world scale of 6 under a parent scaled by 3 is stored as 2. Where the
    // parent's axis is zero, the world figure is kept undivided.
    _localScale = parent ? SafeDivide(worldScale, parent->LossyScale()) : worldScale;
  }
  GameObject& object = GetGameObject();
  if (object._registered) detail::ComponentAccess::RefreshHierarchy(object);
}

// Removes only the list entry; the caller must change the child's own parent link. It returns
// straight after the erase because the iterator is then invalid.
void Transform::DetachChild(Transform& child) {
  for (auto it = _children.begin(); it != _children.end(); ++it) {
    if (*it == &child) {
      _children.erase(it);
      return;
    }
  }
}

Transform& Transform::Root() {
  Transform* at = this;
  while (at->_parent) at = at->_parent;
  return *at;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* at = this; at; at = at->_parent) {
    if (at == &ancestor) return true;
  }
  return false;
}

Transform& Transform::Child(size_t index) const {
  assert(index < _children.size() && "child index out of range");
  return *_children[index];
}

// Searches direct children only, skips those no longer alive, and takes the first match in list
// order.
Transform* Transform::Find(std::string_view childName) const {
  for (Transform* child : _children) {
    if (child->GetGameObject().IsAlive() && child->GetGameObject().Name() == childName) return child;
  }
  return nullptr;
}

Vec3 Transform::Position() const {
  if (!_parent) return _localPosition;
  return Vec3(_parent->LocalToWorld() * Vec4(_localPosition, 1.0f));
}

// The parent's matrix is inverted here, so no scale further up the chain may be zero on any axis.
void Transform::SetPosition(Vec3 world) {
  _localPosition = _parent ? _parent->InverseTransformPoint(world) : world;
  Touch();
}

Quat Transform::Rotation() const {
  return _parent ? glm::normalize(_parent->Rotation() * _localRotation) : _localRotation;
}

// Cancels the parent's turn first: a world turn of 120 about y under a parent turned 90 about y is
// stored as 30.
void Transform::SetRotation(Quat world) {
  _localRotation = glm::normalize(_parent ? glm::inverse(_parent->Rotation()) * world : world);
  Touch();
}

void Transform::SetLocalRotation(Quat local) {
  _localRotation = glm::normalize(local);
  Touch();
}

Vec3 Transform::EulerAngles() const {
  return EulerDegreesFromQuat(Rotation());
}
void Transform::SetEulerAngles(Vec3 degrees) {
  SetRotation(QuatFromEulerDegrees(degrees));
}
Vec3 Transform::LocalEulerAngles() const {
  return EulerDegreesFromQuat(_localRotation);
}
void Transform::SetLocalEulerAngles(Vec3 degrees) {
  _localRotation = QuatFromEulerDegrees(degrees);
  Touch();
}

// Multiplies axis by axis and ignores rotation between levels, so the shear of a rotated child
// under an unevenly scaled parent does not show in it.
Vec3 Transform::LossyScale() const {
  return _parent ? _parent->LossyScale() * _localScale : _localScale;
}

Vec3 Transform::Forward() const {
  return Rotation() * Vec3(0, 0, 1);
}
Vec3 Transform::Right() const {
  return Rotation() * Vec3(1, 0, 0);
}
Vec3 Transform::Up() const {
  return Rotation() * Vec3(0, 1, 0);
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  return Vec3(LocalToWorld() * Vec4(local, 1.0f));
}
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  return Vec3(WorldToLocal() * Vec4(world, 1.0f));
}
Vec3 Transform::TransformDirection(Vec3 local) const {
  return Rotation() * local;
}
Vec3 Transform::InverseTransformDirection(Vec3 world) const {
  return glm::inverse(Rotation()) * world;
}

void Transform::LookAt(Vec3 worldTarget, Vec3 worldUp) {
  Vec3 direction = worldTarget - Position();
  if (glm::length(direction) < 1e-6f) return;
  direction = glm::normalize(direction);
  Vec3 right = glm::cross(worldUp, direction);
  if (glm::length(right) < 1e-6f) {  // looking along the up vector: any right will do
    right = glm::cross(std::abs(direction.z) < 0.9f ? Vec3(0, 0, 1) : Vec3(1, 0, 0), direction);
  }
  right = glm::normalize(right);
  Vec3 up = glm::cross(direction, right);
  SetRotation(glm::quat_cast(glm::mat3(right, up, direction)));
}

// A point is scaled first, then rotated, then moved; another order would let the scale stretch the
// offset.
Mat4 Transform::LocalMatrix() const {
  Mat4 matrix = glm::translate(Mat4(1.0f), _localPosition);
  matrix *= glm::mat4_cast(_localRotation);
  return glm::scale(matrix, _localScale);
}

Mat4 Transform::LocalToWorld() const {
  return _parent ? _parent->LocalToWorld() * LocalMatrix() : LocalMatrix();
}

Mat4 Transform::WorldToLocal() const {
  return glm::inverse(LocalToWorld());
}

}  // namespace platform
