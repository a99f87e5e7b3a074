// A Bezier spline component: the object's children, in order, are its points (their world
// positions). The handles come from AutoConstruct (also run when the spline wakes) and are kept as
// offsets from their points, so a point moved afterwards carries its handles along until the next
// AutoConstruct. A spline whose number of children changed is evaluated as if auto-constructed.
#pragma once

#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/spline/BezierCurve.h"

namespace platform {

class BezierSpline : public Component {
 public:
  size_t Count() const;  // points: the object's children
  Transform& PointTransform(size_t index) const;

  // Smooth handles through the points' current positions, in order.
  void AutoConstruct();

  // The spline as it stands now, in world space.
  BezierCurve Curve() const;

  Vec3 PointAt(float t) const { return Curve().PointAt(t); }
  Vec3 TangentAt(float t) const { return Curve().TangentAt(t); }
  Vec3 NormalAt(float t) const { return Curve().NormalAt(t); }
  BezierSegment SegmentAt(float t) const { return Curve().SegmentAt(t); }
  Vec3 MoveAlong(float& t, float distance, int accuracy = 3) const {
    return Curve().MoveAlong(t, distance, accuracy);
  }
  Vec3 NearestPoint(Vec3 target, float& t, int samples = 100, int iterations = 7,
                    float extent = 0.025f) const {
    return Curve().NearestPoint(target, t, samples, iterations, extent);
  }
  float ApproximateLength(float fromT = 0.0f, float toT = 1.0f, int samples = 50) const {
    return Curve().ApproximateLength(fromT, toT, samples);
  }

 protected:
  void Awake() override { AutoConstruct(); }

 private:
  std::vector<Vec3> Positions() const;

  std::vector<std::pair<Vec3, Vec3>> _handleOffsets;  // per point: in and out handle minus position
};

}  // namespace platform
