// A ribbon through the recent positions of its object: a point is added whenever the object moved
// farther than minVertexDistance, and each point fades out `time` seconds after it was laid. The
// width and colour run from the head (newest) to the tail (oldest).
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class TrailRenderer : public Component {
 public:
  struct Point {
    Vec3 position{0.0f};
    double laidAt = 0.0;  // scaled time
  };

  float time = 0.5f;
  float startWidth = 0.2f;
  float endWidth = 0.0f;
  Color startColor{1.0f, 1.0f, 1.0f, 1.0f};
  Color endColor{1.0f, 1.0f, 1.0f, 0.0f};
  float minVertexDistance = 0.05f;
  bool emitting = true;

  void Clear() { _points.clear(); }
  // Oldest first.
  const std::vector<Point>& Points() const { return _points; }
  // Head-to-tail parameter (0 newest, 1 oldest) of a point at the current time.
  float AgeFraction(const Point& point) const;

  static const std::vector<TrailRenderer*>& AllEnabled();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  std::vector<Point> _points;
};

}  // namespace platform
