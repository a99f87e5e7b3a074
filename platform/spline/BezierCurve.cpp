/*
 * Evaluates a chain of cubic Bezier segments, with t from 0 to 1 giving every segment an equal
 * share whatever its length. SegmentAt turns t into a segment and a local parameter, and the
 * position, derivative, tangent and normal queries build on it. AutoConstruct overwrites the
 * handles using only the point positions, so it has to run again if they should follow moved
 * points. Since t is not distance, MoveAlong converts through the local speed, while NearestPoint
 * and ApproximateLength work by sampling.
 */
#include "platform/spline/BezierCurve.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr float kTiny = 1e-6f;
constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};

// The fallback is returned as given, so callers pass a unit vector when they need one back.
Vec3 UnitOr(Vec3 v, Vec3 fallback) {
  const float length = glm::length(v);
  return length > kTiny ? v / length : fallback;
}

}  // namespace

Vec3 NormalForTangent(Vec3 tangent) {
  const Vec3 t = UnitOr(tangent, kForward);
  // Removes from up the part that lies along the tangent, leaving a perpendicular vector. For a
  // vertical tangent nothing remains, so forward is used instead and (0, 1, 0) yields (0, 0, 1).
  Vec3 normal = kUp - glm::dot(kUp, t) * t;
  if (glm::length(normal) <= 1e-4f) normal = kForward - glm::dot(kForward, t) * t;
  return UnitOr(normal, kUp);
}

Vec3 BezierSegment::PointAt(float u) const {
  const float v = 1.0f - u;
  // The four weights add up to 1; at u = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
  return v * v * v * start + 3.0f * v * v * u * startHandle + 3.0f * v * u * u * endHandle + u * u * u * end;
}

Vec3 BezierSegment::DerivativeAt(float u) const {
  const float v = 1.0f - u;
  return 3.0f * v * v * (startHandle - start) + 6.0f * v * u * (endHandle - startHandle) +
         3.0f * u * u * (end - endHandle);
}

Vec3 BezierSegment::TangentAt(float u) const {
  Vec3 derivative = DerivativeAt(u);
  // A handle on its own point gives no direction at that end: look a little inside the segment.
  if (glm::length(derivative) <= kTiny) derivative = DerivativeAt(std::clamp(u, 0.001f, 0.999f));
  // If the derivative vanishes even there, the direction from start to end is used, and forward
  // when those coincide too.
  return UnitOr(derivative, UnitOr(end - start, kForward));
}

Vec3 BezierSegment::NormalAt(float u) const {
  return NormalForTangent(TangentAt(u));
}

BezierCurve BezierCurve::Through(const std::vector<Vec3>& positions) {
  std::vector<BezierPoint> points;
  points.reserve(positions.size());
  // Both handles sit on the point itself, which makes every segment a straight line until
  // AutoConstruct shapes it.
  for (const Vec3& position : positions) points.push_back({position, position, position});
  return BezierCurve(std::move(points));
}

void BezierCurve::AutoConstruct() {
  const size_t count = _points.size();
  if (count == 0) return;
  if (count == 1) {
    _points[0].inHandle = _points[0].outHandle = _points[0].position;
    return;
  }
  for (size_t i = 1; i + 1 < count; ++i) {
    const Vec3 previous = _points[i - 1].position;
    const Vec3 here = _points[i].position;
    const Vec3 next = _points[i + 1].position;
    // The tangent at an inner point runs parallel to the line between its neighbors. Sharing it
    // between both handles avoids a kink, while each handle's length is a third of the distance to
    // its own neighbor.
    const Vec3 direction = UnitOr(next - previous, UnitOr(next - here, kForward));
    _points[i].inHandle = here - direction * (glm::distance(here, previous) / 3.0f);
    _points[i].outHandle = here + direction * (glm::distance(next, here) / 3.0f);
  }
  BezierPoint& first = _points.front();
  BezierPoint& last = _points.back();
  if (count == 2) {
    // Handles at one and two thirds of the line give constant speed along the single segment.
    first.outHandle = first.position + (last.position - first.position) / 3.0f;
    last.inHandle = last.position + (first.position - last.position) / 3.0f;
  } else {
    // The end handles aim halfway to the nearest inner handle, so the loop above must have set the
    // inner ones first.
    first.outHandle = first.position + (_points[1].inHandle - first.position) * 0.5f;
    last.inHandle = last.position + (_points[count - 2].outHandle - last.position) * 0.5f;
  }
  // The outer handles bound no segment; they mirror the inner ones through the end points.
  first.inHandle = 2.0f * first.position - first.outHandle;
  last.outHandle = 2.0f * last.position - last.inHandle;
}

BezierSegment BezierCurve::SegmentAt(float t) const {
  BezierSegment segment;
  if (_points.empty()) return segment;
  if (_points.size() == 1) {
    const BezierPoint& only = _points.front();
    segment.start = segment.startHandle = segment.endHandle = segment.end = only.position;
    return segment;
  }
  const size_t segments = SegmentCount();
  // NaN and infinity become 0, because converting them to an index would be undefined.
  const float scaled = std::clamp(std::isfinite(t) ? t : 0.0f, 0.0f, 1.0f) * float(segments);
  // With three segments, t = 0.5 scales to 1.5: index 1, local 0.5. At t = 1 the scaled value is
  // 3, and the limit selects the last segment with local 1.
  const size_t index = std::min(size_t(scaled), segments - 1);
  segment.index = index;
  segment.localT = std::clamp(scaled - float(index), 0.0f, 1.0f);
  segment.start = _points[index].position;
  segment.startHandle = _points[index].outHandle;
  segment.endHandle = _points[index + 1].inHandle;
  segment.end = _points[index + 1].position;
  return segment;
}

Vec3 BezierCurve::PointAt(float t) const {
  return SegmentAt(t).Point();
}

Vec3 BezierCurve::DerivativeAt(float t) const {
  const BezierSegment segment = SegmentAt(t);
  // The chain rule: the local parameter runs SegmentCount() times as fast as t, so this is the
  // change per unit of t.
  return segment.DerivativeAt(segment.localT) * float(SegmentCount());
}

Vec3 BezierCurve::TangentAt(float t) const {
  return SegmentAt(t).Tangent();
}

Vec3 BezierCurve::NormalAt(float t) const {
  return SegmentAt(t).Normal();
}

Vec3 BezierCurve::MoveAlong(float& t, float distance, int accuracy) const {
  const int parts = std::max(accuracy, 1);
  // Splitting the distance lets the speed be measured afresh for each part; higher accuracy
  // follows bends and uneven speed more closely.
  const float part = distance / float(parts);
  for (int i = 0; i < parts; ++i) {
    if (!AdvanceWithinSegments(t, part)) break;
  }
  // t itself is not clamped and may end outside 0..1, but the returned point then stays at the
  // curve's end.
  return PointAt(t);
}

// Moves t by one world distance using the speed where it starts. The speed along t jumps at a point
// between segments of different lengths, so a move that reaches a point goes on from there with the
// next segment's speed.
bool BezierCurve::AdvanceWithinSegments(float& t, float distance) const {
  const float segments = float(SegmentCount());
  // A zero distance counts as done, while a curve without segments reports failure and stops
  // MoveAlong.
  if (segments == 0.0f || distance == 0.0f) return segments != 0.0f;
  const float direction = distance > 0.0f ? 1.0f : -1.0f;
  float remaining = std::abs(distance);
  // Allows a pass for each boundary plus spare, so rounding at a boundary cannot loop forever.
  for (size_t guard = 0; guard <= SegmentCount() + 1 && remaining > 0.0f; ++guard) {
    // The small nudge reads the speed of the segment ahead when t lies exactly on a boundary.
    const float speed = glm::length(DerivativeAt(t + direction * 1e-6f));
    if (speed <= kTiny) return false;  // coincident points: nowhere to go
    const float step = remaining / speed;
    // The next point between segments in the direction of travel, inside 0..1.
    const float scaled = t * segments;
    const float boundary =
        (direction > 0.0f ? std::floor(scaled) + 1.0f : std::ceil(scaled) - 1.0f) / segments;
    const bool crosses = boundary > 0.0f && boundary < 1.0f && (boundary - t) * direction < step;
    if (!crosses) {
      t += direction * step;
      return true;
    }
    // Pays for the stretch up to the boundary at the current speed: with 5 left, a gap of 0.1 at
    // speed 20 costs 2 and leaves 3.
    remaining -= std::abs(boundary - t) * speed;
    t = boundary;
  }
  return true;
}

Vec3 BezierCurve::NearestPoint(Vec3 target, float& t, int samples, int iterations, float extent) const {
  const int count = std::max(samples, 1);
  float bestT = 0.0f;
  float bestDistance = glm::distance(PointAt(0.0f), target);
  for (int i = 1; i <= count; ++i) {
    const float candidate = float(i) / float(count);
    const float distance = glm::distance(PointAt(candidate), target);
    // The strict comparison keeps the earlier sample when two are equally near.
    if (distance < bestDistance) {
      bestDistance = distance;
      bestT = candidate;
    }
  }
  // Each round samples the window in ten steps and narrows it to one step around the best sample.
  constexpr int kStepsPerRound = 10;
  // The window must reach the samples beside bestT, or a nearer point between them can be missed;
  // extent sets that reach.
  float low = std::max(0.0f, bestT - extent);
  float high = std::min(1.0f, bestT + extent);
  for (int round = 0; round < iterations; ++round) {
    const float step = (high - low) / float(kStepsPerRound);
    if (step <= 0.0f) break;
    for (int i = 0; i <= kStepsPerRound; ++i) {
      const float candidate = low + step * float(i);
      const float distance = glm::distance(PointAt(candidate), target);
      if (distance < bestDistance) {
        bestDistance = distance;
        bestT = candidate;
      }
    }
    // Away from the ends the window is now two steps wide, a fifth of the previous one: 0.1
    // becomes 0.02.
    low = std::max(0.0f, bestT - step);
    high = std::min(1.0f, bestT + step);
  }
  t = bestT;
  return PointAt(bestT);
}

float BezierCurve::ApproximateLength(float fromT, float toT, int samples) const {
  const int count = std::max(samples, 1);
  float length = 0.0f;
  Vec3 previous = PointAt(fromT);
  for (int i = 1; i <= count; ++i) {
    // Summing straight chords cuts corners, so few samples underestimate a bent curve. A toT below
    // fromT still gives a positive length.
    const Vec3 point = PointAt(fromT + (toT - fromT) * float(i) / float(count));
    length += glm::distance(previous, point);
    previous = point;
  }
  return length;
}

}  // namespace platform
