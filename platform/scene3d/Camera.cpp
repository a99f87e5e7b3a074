/*
 * Keeps a list of the enabled cameras and converts between world space and the screen. The
 * matrices serve drawing, while the point and ray conversions do the same mapping by hand from the
 * transform's axes and the field of view. Both sides normalise the axes, so object scale has no
 * effect, and clamp the angle alike; a change to one must be made to the other or picking drifts
 * from the picture.
 */
#include "platform/scene3d/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"
#include "platform/scene3d/Screen.h"

namespace platform {
namespace {

// Holds plain pointers in the order of enabling, without owning them; OnDisable has to remove a
// camera before it is destroyed.
std::vector<Camera*>& Registry() {
  static std::vector<Camera*> cameras;
  return cameras;
}

// Screen pixels to normalised device coordinates in [-1, 1].
Vec2 ScreenToNdc(Vec3 screenPoint) {
  // Pixel (0, 0) is the lower left corner and maps to (-1, -1). On a screen 1920 wide, x = 1440
  // gives 0.5.
  return {screenPoint.x / static_cast<float>(Screen::Width()) * 2.0f - 1.0f,
          screenPoint.y / static_cast<float>(Screen::Height()) * 2.0f - 1.0f};
}

}  // namespace

// The first active camera with the main tag wins; failing that, the first active one, or null when
// there is none.
Camera* Camera::Main() {
  Camera* first = nullptr;
  for (Camera* camera : Registry()) {
    if (!camera->IsActiveAndEnabled()) continue;
    if (camera->GetGameObject().CompareTag(kMainCameraTag)) return camera;
    if (!first) first = camera;
  }
  return first;
}

// This is the live list, so enabling or disabling a camera while walking it invalidates the
// iteration.
const std::vector<Camera*>& Camera::AllEnabled() {
  return Registry();
}

void Camera::OnEnable() {
  Registry().push_back(this);
}

void Camera::OnDisable() {
  std::erase(Registry(), this);
}

// The camera frame is right-handed in the world (right, up, forward) but the picture wants right to be
// +x with the view looking down -z, so the view matrix mirrors forward. Triangles therefore reach the
// rasteriser with their winding flipped; the renderer's front-face setting accounts for it.
Mat4 Camera::ViewMatrix() const {
  const Transform& transform = GetTransform();
  const Vec3 right = glm::normalize(transform.Right());
  const Vec3 up = glm::normalize(transform.Up());
  const Vec3 forward = glm::normalize(transform.Forward());
  const Vec3 eye = transform.Position();
  Mat4 view(1.0f);
  // glm indexes by column first, so these lines fill rows: right, up and negated forward.
  view[0][0] = right.x;
  view[1][0] = right.y;
  view[2][0] = right.z;
  view[0][1] = up.x;
  view[1][1] = up.y;
  view[2][1] = up.z;
  view[0][2] = -forward.x;
  view[1][2] = -forward.y;
  view[2][2] = -forward.z;
  // Moves the eye to the origin. The forward term is positive because its row is negated: a point
  // 5 units ahead ends at z = -5.
  view[3][0] = -glm::dot(right, eye);
  view[3][1] = -glm::dot(up, eye);
  view[3][2] = glm::dot(forward, eye);
  return view;
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
  // Keeps the near plane above zero and the far plane beyond it, since the projection divides by
  // both near-dependent terms and their difference.
  const float nearPlane = std::max(nearClipPlane, 1e-4f);
  const float farPlane = std::max(farClipPlane, nearPlane * 1.001f);
  return glm::perspective(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)), aspect, nearPlane, farPlane);
}

Mat4 Camera::ProjectionMatrix() const {
  return ProjectionMatrix(Screen::Aspect());
}

Mat4 Camera::ViewProjectionMatrix() const {
  return ProjectionMatrix() * ViewMatrix();
}

Ray Camera::ScreenPointToRay(Vec3 screenPoint) const {
  const Transform& transform = GetTransform();
  const Vec2 ndc = ScreenToNdc(screenPoint);
  const float tanHalf = std::tan(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)) * 0.5f);
  // A point on the view plane one unit ahead. At 60 degrees tanHalf is about 0.577, so the top
  // edge lies 0.577 above the axis.
  const Vec3 local{ndc.x * tanHalf * Screen::Aspect(), ndc.y * tanHalf, 1.0f};
  const Vec3 direction =
      glm::normalize(glm::normalize(transform.Right()) * local.x + glm::normalize(transform.Up()) * local.y +
                     glm::normalize(transform.Forward()) * local.z);
  // Like the picture itself, the ray starts on the near plane.
  const float toNear = nearClipPlane / glm::dot(direction, glm::normalize(transform.Forward()));
  return Ray{transform.Position() + direction * toNear, direction};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screenPoint) const {
  const Transform& transform = GetTransform();
  const Vec2 ndc = ScreenToNdc(screenPoint);
  const float tanHalf = std::tan(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)) * 0.5f);
  // Depth is measured along the forward axis, not along the ray; 0 gives the camera's own
  // position.
  const float depth = screenPoint.z;
  return transform.Position() +
         glm::normalize(transform.Right()) * (ndc.x * tanHalf * Screen::Aspect() * depth) +
         glm::normalize(transform.Up()) * (ndc.y * tanHalf * depth) +
         glm::normalize(transform.Forward()) * depth;
}

// The inverse of ScreenToWorldPoint for nonzero depth. z returns the depth, negative for points
// behind the camera, whose x and y come out mirrored, so callers should look at z first.
Vec3 Camera::WorldToScreenPoint(Vec3 worldPoint) const {
  const Transform& transform = GetTransform();
  const Vec3 offset = worldPoint - transform.Position();
  const float x = glm::dot(offset, glm::normalize(transform.Right()));
  const float y = glm::dot(offset, glm::normalize(transform.Up()));
  const float depth = glm::dot(offset, glm::normalize(transform.Forward()));
  const float tanHalf = std::tan(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)) * 0.5f);
  // In the camera's own plane the division below has no usable result, so x and y are reported as
  // 0.
  if (std::abs(depth) < 1e-6f) return {0.0f, 0.0f, depth};
  const Vec2 ndc{x / (depth * tanHalf * Screen::Aspect()), y / (depth * tanHalf)};
  return {(ndc.x + 1.0f) * 0.5f * static_cast<float>(Screen::Width()),
          (ndc.y + 1.0f) * 0.5f * static_cast<float>(Screen::Height()), depth};
}

}  // namespace platform
