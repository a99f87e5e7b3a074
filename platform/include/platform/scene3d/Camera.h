// A perspective camera: looks along its object's forward (+z) axis with its up (+y) axis up, so that
// its right (+x) axis points to the right of the picture.
//
// Screen conversions use Screen coordinates (bottom-left origin, pixels). A screen point's z is the
// distance along the camera's forward axis (ScreenToWorldPoint takes it, WorldToScreenPoint gives it).
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/scene3d/Ray.h"

namespace platform {

class Camera : public Component {
 public:
  static constexpr const char* kMainCameraTag = "MainCamera";

  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  Color backgroundColor{0.53f, 0.74f, 0.92f, 1.0f};

  // The first enabled camera on an active object tagged "MainCamera", else the first enabled camera.
  static Camera* Main();
  static const std::vector<Camera*>& AllEnabled();

  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix(float aspect) const;
  Mat4 ProjectionMatrix() const;  // with Screen::Aspect()
  Mat4 ViewProjectionMatrix() const;

  Ray ScreenPointToRay(Vec3 screenPoint) const;
  Vec3 ScreenToWorldPoint(Vec3 screenPoint) const;
  Vec3 WorldToScreenPoint(Vec3 worldPoint) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace platform
