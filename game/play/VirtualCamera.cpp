/*
 * Places the main camera from the follow and look-at targets, position first, because the rotation
 * depends on it.
 */
#include "game/play/VirtualCamera.h"

#include "platform/core/GameObject.h"
#include "platform/scene3d/Camera.h"

void VirtualCamera::Apply() const {
  platform::Camera* camera = platform::Camera::Main();
  if (camera == nullptr) return;
  platform::Transform& rig = camera->GetTransform();
  if (follow) rig.SetPosition(Bounded(follow->GetTransform().Position()) + followOffset);
  if (lookAt) {
    const platform::Vec3 focus = Bounded(lookAt->GetTransform().Position()) + lookAtOffset;
    // A focus at the camera's own position gives no direction to look in, so the rotation then
    // stays unchanged.
    if (glm::length(focus - rig.Position()) > 1e-5f) rig.LookAt(focus);
  }
}

platform::Vec3 VirtualCamera::Bounded(platform::Vec3 position) const {
  return glm::clamp(position, followLimitMin, followLimitMax);
}
