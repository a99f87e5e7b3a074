/*
 * Builds a BezierCurve from the positions of the child transforms, taken in child order.
 * AutoConstruct stores handle offsets for the current children, and Curve combines them with fresh
 * positions on each call, so moved children are picked up without rebuilding.
 */
#include "platform/spline/BezierSpline.h"

#include "platform/core/GameObject.h"

namespace platform {

size_t BezierSpline::Count() const {
  return GetTransform().ChildCount();
}

Transform& BezierSpline::PointTransform(size_t index) const {
  return GetTransform().Child(index);
}

std::vector<Vec3> BezierSpline::Positions() const {
  std::vector<Vec3> positions;
  const Transform& transform = GetTransform();
  positions.reserve(transform.ChildCount());
  for (size_t i = 0; i < transform.ChildCount(); ++i) positions.push_back(transform.Child(i).Position());
  return positions;
}

void BezierSpline::AutoConstruct() {
  BezierCurve curve = BezierCurve::Through(Positions());
  curve.AutoConstruct();
  _handleOffsets.clear();
  for (const BezierPoint& point : curve.Points()) {
    // Offsets relative to the point let its handles move along with it; they are not turned or
    // scaled with the transform.
    _handleOffsets.emplace_back(point.inHandle - point.position, point.outHandle - point.position);
  }
}

BezierCurve BezierSpline::Curve() const {
  const std::vector<Vec3> positions = Positions();
  // When the number of children no longer matches the stored offsets, smooth handles are computed
  // for this result only, and the stored ones stay unchanged.
  if (positions.size() != _handleOffsets.size()) {
    BezierCurve curve = BezierCurve::Through(positions);
    curve.AutoConstruct();
    return curve;
  }
  std::vector<BezierPoint> points;
  points.reserve(positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    points.push_back(
        {positions[i], positions[i] + _handleOffsets[i].first, positions[i] + _handleOffsets[i].second});
  }
  return BezierCurve(std::move(points));
}

}  // namespace platform
