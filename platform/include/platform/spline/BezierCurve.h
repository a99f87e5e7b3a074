// A piecewise cubic Bezier curve through a list of points, evaluated by a normalized position t:
// 0 is the first point, 1 the last, and each segment takes an equal share of t (with n + 1 points,
// segment i covers [i / n, (i + 1) / n]). The speed along t therefore changes from segment to segment;
// distances are measured along the curve, never in t.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/core/Math.h"

namespace platform {

struct BezierPoint {
  Vec3 position{0.0f};
  Vec3 inHandle{0.0f};   // control point before the point (absolute position)
  Vec3 outHandle{0.0f};  // control point after the point
};

// One cubic piece: from `start` to `end` with the two handles between them.
struct BezierSegment {
  size_t index = 0;     // the segment starts at point `index`
  float localT = 0.0f;  // 0..1 within the segment
  Vec3 start{0.0f}, startHandle{0.0f}, endHandle{0.0f}, end{0.0f};

  Vec3 Point() const { return PointAt(localT); }
  Vec3 Tangent() const { return TangentAt(localT); }
  Vec3 Normal() const { return NormalAt(localT); }
  Vec3 PointAt(float u) const;
  Vec3 DerivativeAt(float u) const;  // with respect to the local parameter
  Vec3 TangentAt(float u) const;     // unit length
  Vec3 NormalAt(float u) const;      // unit length, perpendicular to the tangent
};

// The normal used along every curve: perpendicular to the tangent and as close as possible to the
// world's up, so a walker keeps its top side up; straight up or down falls back to the world's forward.
Vec3 NormalForTangent(Vec3 tangent);

class BezierCurve {
 public:
  BezierCurve() = default;
  explicit BezierCurve(std::vector<BezierPoint> points) : _points(std::move(points)) {}

  // Points on straight handles; call AutoConstruct for a smooth curve.
  static BezierCurve Through(const std::vector<Vec3>& positions);

  const std::vector<BezierPoint>& Points() const { return _points; }
  std::vector<BezierPoint>& Points() { return _points; }
  size_t SegmentCount() const { return _points.size() < 2 ? 0 : _points.size() - 1; }

  // Chooses every handle so the curve passes through the points in order with no corner: each inner
  // point's handles lie on the line through its neighbours, a third of the distance to the
  // neighbour on that side; an end point's handle aims at the next handle along.
  void AutoConstruct();

  // t is clamped to 0..1. With no point everything is zero; with one point the curve is that point.
  Vec3 PointAt(float t) const;
  Vec3 DerivativeAt(float t) const;  // with respect to t
  Vec3 TangentAt(float t) const;     // unit length
  Vec3 NormalAt(float t) const;
  BezierSegment SegmentAt(float t) const;

  // Advances t by a world distance along the curve (negative goes back) in `accuracy` equal parts,
  // each converted with the curve's speed where it starts. t may end beyond 0..1; the returned point
  // is the curve point at t (clamped).
  Vec3 MoveAlong(float& t, float distance, int accuracy = 3) const;

  // The curve point nearest to `target`, and its t: the best of `samples` + 1 evenly spaced samples,
  // refined `iterations` times within ±`extent` of it.
  Vec3 NearestPoint(Vec3 target, float& t, int samples = 100, int iterations = 7,
                    float extent = 0.025f) const;

  // The length of the curve between two positions, from `samples` straight pieces.
  float ApproximateLength(float fromT = 0.0f, float toT = 1.0f, int samples = 50) const;

 private:
  bool AdvanceWithinSegments(float& t, float distance) const;

  std::vector<BezierPoint> _points;
};

}  // namespace platform
