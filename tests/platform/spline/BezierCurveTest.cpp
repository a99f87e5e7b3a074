/*
 * Checks Bezier curves whose points each hold a position, an incoming and an outgoing handle. A
 * parameter t runs from 0 to 1 over the whole curve, with an equal share for each segment whatever
 * its length, so t is not distance. PointAt, TangentAt, NormalAt and SegmentAt answer for a given
 * t, MoveAlong and ApproximateLength connect t with distance, and NearestPoint finds t from a
 * position. Curves made with Through have AutoConstruct called before their shape or length is
 * tested. Expected values come from hand-worked curves, straight lines and dense sampling.
 */
#include "platform/spline/BezierCurve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace platform {
namespace {

// Compares by distance, so the tolerance is a radius around the expected point and not a limit per
// axis.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance, const char* what) {
  EXPECT_NEAR(glm::distance(actual, expected), 0.0f, tolerance)
      << what << ": got (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

// One segment: (0,0,0) -> (1,0,0) with handles (0,1,0) and (1,1,0), an arch in the xy plane.
BezierCurve Arch() {
  // Handles are absolute positions, not offsets. With one segment, the first point's incoming
  // handle and the last point's outgoing one lie outside the curve.
  return BezierCurve(
      {{Vec3(0, 0, 0), Vec3(0, -1, 0), Vec3(0, 1, 0)}, {Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(1, -1, 0)}});
}

// On this line t is proportional to distance: a quarter of the length is at t 0.25, which the
// movement and length cases rely on.
BezierCurve Straight(float length) {
  BezierCurve curve = BezierCurve::Through({Vec3(0.0f), Vec3(0.0f, 0.0f, length)});
  curve.AutoConstruct();
  return curve;
}

// The shape of a shooting path: ball, a bent middle point a sixth of the way, the goal.
BezierCurve ShotPath() {
  BezierCurve curve = BezierCurve::Through({Vec3(0, 0.5f, 0), Vec3(4, 3, 7), Vec3(1, 1, 38)});
  curve.AutoConstruct();
  return curve;
}

TEST(BezierCurveTest, PointAndTangentOfAKnownSegment) {
  const BezierCurve arch = Arch();
  struct Case {
    float t;
    Vec3 point;
    Vec3 tangent;
  };
  // At t 0.5 the weights are 1/8, 3/8, 3/8, 1/8, so x = 3/8 + 1/8 = 0.5 and y = 3/8 + 3/8 = 0.75.
  // The last two rows show t clamped to the ends.
  const Case cases[] = {
      {0.0f, Vec3(0, 0, 0), Vec3(0, 1, 0)},
      {0.5f, Vec3(0.5f, 0.75f, 0), Vec3(1, 0, 0)},
      {1.0f, Vec3(1, 0, 0), Vec3(0, -1, 0)},
      {0.25f, Vec3(0.15625f, 0.5625f, 0), glm::normalize(Vec3(1.125f, 1.5f, 0))},
      {-3.0f, Vec3(0, 0, 0), Vec3(0, 1, 0)},
      {7.0f, Vec3(1, 0, 0), Vec3(0, -1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    ExpectNear(arch.PointAt(c.t), c.point, 1e-5f, "point");
    ExpectNear(arch.TangentAt(c.t), c.tangent, 1e-5f, "tangent");
    const Vec3 normal = arch.NormalAt(c.t);
    EXPECT_NEAR(glm::dot(normal, arch.TangentAt(c.t)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(normal), 1.0f, 1e-5f);
  }
  ExpectNear(arch.NormalAt(0.5f), Vec3(0, 1, 0), 1e-5f, "normal of a level tangent is up");
  ExpectNear(arch.NormalAt(0.0f), Vec3(0, 0, 1), 1e-5f, "normal of a vertical tangent falls back to forward");
}

TEST(BezierCurveTest, SegmentAtSharesTEquallyBetweenSegments) {
  // The segments are 1 and 9 long, so sharing t by length would put the joint at 0.1 instead of
  // 0.5.
  const BezierCurve curve = BezierCurve::Through({Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, 10)});
  struct Case {
    float t;
    size_t index;
    float localT;
  };
  // A joint belongs to the segment that starts there: 0.5 is segment 1 at local 0. The end has no
  // following segment, so it stays in segment 1 at local 1.
  const Case cases[] = {{0.0f, 0, 0.0f},  {0.25f, 0, 0.5f}, {0.5f, 1, 0.0f},
                        {0.75f, 1, 0.5f}, {1.0f, 1, 1.0f},  {2.0f, 1, 1.0f}};
  for (const Case& c : cases) {
    const BezierSegment segment = curve.SegmentAt(c.t);
    EXPECT_EQ(segment.index, c.index) << c.t;
    EXPECT_NEAR(segment.localT, c.localT, 1e-6f) << c.t;
    ExpectNear(segment.Point(), curve.PointAt(c.t), 1e-6f, "segment point");
  }
}

TEST(BezierCurveTest, AutoConstructPassesThroughEveryPointSmoothlyAndWithoutTurningBack) {
  const std::vector<std::vector<Vec3>> inputs = {
      {Vec3(0, 0.5f, 0), Vec3(4, 3, 7), Vec3(1, 1, 38)},
      {Vec3(0, 0, 0), Vec3(1, 0, 1), Vec3(0, 0, 2), Vec3(-1, 2, 3), Vec3(0, 0, 9)},
      {Vec3(0, 0, 0), Vec3(0, 0, 0.1f), Vec3(5, 0, 30)},  // very uneven spacing
  };
  for (const auto& positions : inputs) {
    BezierCurve curve = BezierCurve::Through(positions);
    curve.AutoConstruct();
    const size_t segments = positions.size() - 1;
    // With equal shares, point i lies at t = i / segments.
    for (size_t i = 0; i < positions.size(); ++i) {
      ExpectNear(curve.PointAt(float(i) / float(segments)), positions[i], 1e-4f, "through the point");
    }
    // Inner points only, since the two ends have the curve on just one side.
    for (size_t i = 1; i < segments; ++i) {
      const BezierPoint& p = curve.Points()[i];
      const Vec3 before = glm::normalize(p.position - p.inHandle);
      const Vec3 after = glm::normalize(p.outHandle - p.position);
      // Unit vectors with a dot product of 1 point the same way. Only the direction has to match;
      // the two handles may differ in length.
      EXPECT_NEAR(glm::dot(before, after), 1.0f, 1e-5f) << "no corner at point " << i;
    }
    // These inputs all move forward in z: the curve must not go backward anywhere.
    float previousZ = curve.PointAt(0.0f).z;
    for (int s = 1; s <= 400; ++s) {
      const float z = curve.PointAt(float(s) / 400.0f).z;
      // The small allowance absorbs float rounding between neighbouring samples.
      EXPECT_GE(z, previousZ - 1e-5f) << "at t " << float(s) / 400.0f;
      previousZ = z;
    }
  }
}

TEST(BezierCurveTest, MoveAlongCoversTheAskedDistance) {
  const BezierCurve line = Straight(10.0f);
  struct Case {
    float startT;
    float distance;
    float expectedT;
  };
  // MoveAlong updates t in place and lets it pass the end: from 0.9, moving 2 along a length of 10
  // gives 1.1, while the returned point stays at the end of the curve.
  const Case cases[] = {{0.0f, 2.5f, 0.25f}, {0.5f, -2.5f, 0.25f}, {0.9f, 2.0f, 1.1f}, {0.3f, 0.0f, 0.3f}};
  for (const Case& c : cases) {
    float t = c.startT;
    const Vec3 point = line.MoveAlong(t, c.distance);
    EXPECT_NEAR(t, c.expectedT, 1e-5f) << c.startT << " + " << c.distance;
    ExpectNear(point, line.PointAt(c.expectedT), 1e-4f, "point at the new t (clamped)");
  }

  // On a curved path, frame-sized moves at accuracy 3 stay within 1 % of the distance asked.
  const BezierCurve path = ShotPath();
  const float length = path.ApproximateLength(0.0f, 1.0f, 2000);
  float t = 0.0f;
  Vec3 previous = path.PointAt(0.0f);
  float travelled = 0.0f;
  int frames = 0;
  // t reaching 1 ends the run; the frame limit turns a lack of progress into a failed check
  // instead of an endless loop.
  while (t < 1.0f && frames < 10000) {
    const float before = t;
    const Vec3 point = path.MoveAlong(t, 0.2f);
    // The last move normally runs past the end, so the curve between the two values would be
    // shorter than 0.2.
    if (t < 1.0f) {
      EXPECT_NEAR(path.ApproximateLength(before, t, 50), 0.2f, 0.002f) << "at t " << before;
    }
    travelled += glm::distance(previous, point);
    previous = point;
    ++frames;
  }
  // Sums straight chords between frames, each slightly shorter than the curve it spans, hence the
  // wider tolerance.
  EXPECT_NEAR(travelled, length, 0.05f);
  EXPECT_NEAR(float(frames), std::ceil(length / 0.2f), 2.0f);

  // A higher accuracy follows the curve more closely.
  float coarse = 0.1f, fine = 0.1f;
  // The third argument is the accuracy. A single long move of 5 units makes the difference
  // visible, which frame-sized moves would hide.
  path.MoveAlong(coarse, 5.0f, 1);
  path.MoveAlong(fine, 5.0f, 50);
  const float coarseError = std::abs(path.ApproximateLength(0.1f, coarse, 200) - 5.0f);
  const float fineError = std::abs(path.ApproximateLength(0.1f, fine, 200) - 5.0f);
  EXPECT_LT(fineError, coarseError);
  EXPECT_LT(fineError, 0.05f);
}

TEST(BezierCurveTest, NearestPointFindsTheClosestPositionOnTheCurve) {
  const BezierCurve path = ShotPath();
  struct Case {
    const char* name;
    Vec3 target;
    float expectedT;  // < 0: work it out from a dense scan
  };
  const Case cases[] = {
      {"on the curve", path.PointAt(0.3337f), 0.3337f},
      {"off to the side", Vec3(10, 2, 20), -1.0f},
      {"behind the start", Vec3(0, 0.5f, -10), 0.0f},
      {"past the end", Vec3(1, 1, 60), 1.0f},
  };
  for (const Case& c : cases) {
    // Starts outside the valid range, so an answer that was not written would be noticed.
    float t = -1.0f;
    const Vec3 point = path.NearestPoint(c.target, t);
    float expected = c.expectedT;
    if (expected < 0.0f) {
      float best = 1e9f;
      // Steps of 0.00001 in t, twenty times finer than the tolerance the result is held to.
      for (int i = 0; i <= 100000; ++i) {
        const float d = glm::distance(path.PointAt(float(i) / 100000.0f), c.target);
        if (d < best) {
          best = d;
          expected = float(i) / 100000.0f;
        }
      }
    }
    EXPECT_NEAR(t, expected, 2e-4f) << c.name;
    // The returned point and the returned t must describe the same place.
    ExpectNear(point, path.PointAt(t), 1e-6f, c.name);
  }
}

TEST(BezierCurveTest, ApproximateLength) {
  // A quarter circle of radius 2 (handle factor 0.5523): length pi within Bezier's 0.03 % error.
  const float k = 0.5523f * 2.0f;
  // Again absolute handles: the quarter runs from (2,0) to (0,2), and only (2,k) and (k,2) shape
  // it.
  const BezierCurve quarter(
      {{Vec3(2, 0, 0), Vec3(2, -k, 0), Vec3(2, k, 0)}, {Vec3(0, 2, 0), Vec3(k, 2, 0), Vec3(-k, 2, 0)}});
  const BezierCurve line = Straight(10.0f);
  struct Case {
    const char* name;
    const BezierCurve* curve;
    float from, to;
    int samples;
    float expected, tolerance;
  };
  // Length is positive in either direction. With one sample only the chord is measured: from (2,0)
  // to (0,2) that is about 2.83, against 3.14 for the arc.
  const Case cases[] = {
      {"whole line", &line, 0.0f, 1.0f, 50, 10.0f, 1e-4f},
      {"middle half", &line, 0.25f, 0.75f, 50, 5.0f, 1e-4f},
      {"backwards", &line, 0.75f, 0.25f, 50, 5.0f, 1e-4f},
      {"nothing", &line, 0.4f, 0.4f, 50, 0.0f, 1e-6f},
      {"quarter circle", &quarter, 0.0f, 1.0f, 50, 3.14159f, 0.005f},
      {"quarter circle, one chord", &quarter, 0.0f, 1.0f, 1, 2.0f * std::sqrt(2.0f), 1e-4f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.curve->ApproximateLength(c.from, c.to, c.samples), c.expected, c.tolerance) << c.name;
  }
}

TEST(BezierCurveTest, DegenerateCurvesGiveFiniteAnswers) {
  // A curve without points answers with the origin and zero length.
  BezierCurve empty;
  empty.AutoConstruct();
  float t = 0.5f;
  EXPECT_EQ(empty.PointAt(0.5f), Vec3(0.0f));
  EXPECT_EQ(empty.MoveAlong(t, 3.0f), Vec3(0.0f));
  EXPECT_EQ(empty.ApproximateLength(), 0.0f);

  // Three equal points make a curve with segments but no length, where dividing by speed or
  // normalising a zero tangent would give NaN.
  BezierCurve same = BezierCurve::Through({Vec3(1, 2, 3), Vec3(1, 2, 3), Vec3(1, 2, 3)});
  same.AutoConstruct();
  t = 0.2f;
  EXPECT_EQ(same.MoveAlong(t, 3.0f), Vec3(1, 2, 3));
  EXPECT_FLOAT_EQ(t, 0.2f) << "no progress where the curve has no length";
  const Vec3 tangent = same.TangentAt(0.5f);
  EXPECT_TRUE(std::isfinite(tangent.x) && std::isfinite(tangent.y) && std::isfinite(tangent.z));
  // Even with no direction to follow, the tangent must have unit length, so callers can use it
  // unchecked.
  EXPECT_NEAR(glm::length(tangent), 1.0f, 1e-5f);
  // A NaN parameter must still select a valid segment; since all points coincide, any valid t
  // gives this position.
  EXPECT_EQ(same.PointAt(std::nanf("")), Vec3(1, 2, 3));
}

}  // namespace
}  // namespace platform
