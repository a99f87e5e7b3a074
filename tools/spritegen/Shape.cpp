/*
 * Builds shapes as closures that hold their parameters by value and do their main work when called
 * with a point. Primitives measure the distance themselves, while combinations own the shapes they
 * were given and call them, changing either the point before the call or the distance after it.
 * Nothing is shared between shapes, so one may be copied and reused freely. Star, Arc and Rays
 * take their angles through the same helpers, which keeps zero pointing up and positive turns
 * clockwise.
 */
#include "tools/spritegen/Shape.h"

#include <cassert>
#include <utility>

namespace spritegen {
namespace {

// Degrees in [0, 360).
float Wrap360(float degrees) {
  // fmod keeps the sign of its input, so -30 stays -30 here and becomes 330 on the next line.
  const float wrapped = std::fmod(degrees, 360.0f);
  return wrapped < 0.0f ? wrapped + 360.0f : wrapped;
}

// Angle of `d` in degrees, clockwise from straight up (screen y is down).
float ClockAngle(Vec2 d) {
  // The swapped arguments move zero from the right to the top: (0, -1) gives 0, (1, 0) gives 90
  // and (-1, 0) gives 270.
  return Wrap360(std::atan2(d.x, -d.y) * 180.0f / kPi);
}

Vec2 OnCircle(Vec2 centre, float radius, float clockDegrees) {
  const float radians = clockDegrees * kPi / 180.0f;
  return centre + Vec2{std::sin(radians), -std::cos(radians)} * radius;
}

}  // namespace

Shape Circle(Vec2 centre, float radius) {
  return [=](Vec2 p) { return Length(p - centre) - radius; };
}

Shape Ellipse(Vec2 centre, Vec2 radii) {
  return [=](Vec2 p) {
    const Vec2 d = p - centre;
    // k0 is 1 on the outline, which makes the result 0 there. With radii 36 and 13, a point 46 to
    // the right gives k0 = 1.278, k1 = 0.0355 and a distance of 10.
    const float k0 = Length({d.x / radii.x, d.y / radii.y});
    const float k1 = Length({d.x / (radii.x * radii.x), d.y / (radii.y * radii.y)});
    // At the exact centre both lengths are 0 and the division would give NaN; the nearest outline
    // is one smaller radius away.
    if (k1 <= 0.0f) return -std::min(radii.x, radii.y);
    return k0 * (k0 - 1.0f) / k1;
  };
}

Shape RoundedRect(Vec2 min, Vec2 max, float radius) {
  const Vec2 centre = (min + max) * 0.5f;
  const Vec2 half = (max - min) * 0.5f;
  const float r = std::min({radius, half.x, half.y});
  return [=](Vec2 p) {
    // Symmetry folds the four corners into one, with `q` measured from the centre of that corner's
    // circle. In the middle of a 72 x 10 box with radius 2, q = (-34, -3), and the result is -3 -
    // 2 = -5.
    const Vec2 q{std::abs(p.x - centre.x) - half.x + r, std::abs(p.y - centre.y) - half.y + r};
    const float outside = Length({std::max(q.x, 0.0f), std::max(q.y, 0.0f)});
    return outside + std::min(std::max(q.x, q.y), 0.0f) - r;
  };
}

Shape Capsule(Vec2 a, Vec2 b, float radius) {
  return [=](Vec2 p) {
    const Vec2 pa = p - a, ba = b - a;
    // Clamping keeps the nearest point on the segment, which rounds the ends. Equal end points
    // would divide by zero, so they give a circle.
    const float along = Dot(ba, ba) > 0.0f ? Clamp01(Dot(pa, ba) / Dot(ba, ba)) : 0.0f;
    return Length(pa - ba * along) - radius;
  };
}

Shape Polygon(std::vector<Vec2> vertices) {
  assert(vertices.size() >= 3);
  return [v = std::move(vertices)](Vec2 p) {
    float squared = Dot(p - v[0], p - v[0]);
    float sign = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
      const Vec2 e = v[j] - v[i];
      const Vec2 w = p - v[i];
      // Neighbouring vertices must differ, because an edge of zero length would divide zero by
      // zero.
      const Vec2 b = w - e * Clamp01(Dot(w, e) / Dot(e, e));
      squared = std::min(squared, Dot(b, b));
      // Counts the edges crossed by a horizontal ray from `p`; each crossing flips the sign, so an
      // odd count means inside for either winding. Pairing >= with < stops a vertex at the ray's
      // height from counting twice.
      const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(squared);
  };
}

Shape Star(Vec2 centre, float outerRadius, float innerRadius, int points, float degrees) {
  std::vector<Vec2> vertices;
  for (int i = 0; i < points * 2; ++i) {
    const float angle = degrees + 180.0f * static_cast<float>(i) / static_cast<float>(points);
    vertices.push_back(OnCircle(centre, i % 2 == 0 ? outerRadius : innerRadius, angle));
  }
  return Polygon(std::move(vertices));
}

Shape Arc(Vec2 centre, float radius, float thickness, float fromDegrees, float toDegrees) {
  // Wrapping lets an arc pass the top: from 350 to 20 spans 30 degrees. A full turn wraps to 0, so
  // use an outlined circle for a closed ring.
  const float span = Wrap360(toDegrees - fromDegrees);
  const Vec2 start = OnCircle(centre, radius, fromDegrees);
  const Vec2 end = OnCircle(centre, radius, toDegrees);
  const float half = thickness * 0.5f;
  return [=](Vec2 p) {
    const Vec2 d = p - centre;
    if (Wrap360(ClockAngle(d) - fromDegrees) <= span) return std::abs(Length(d) - radius) - half;
    // Outside the span the nearer end point counts, which forms the round caps.
    return std::min(Length(p - start), Length(p - end)) - half;
  };
}

Shape HalfPlane(Vec2 point, Vec2 inward) {
  const Vec2 n = Normalized(inward);
  return [=](Vec2 p) { return -Dot(p - point, n); };
}

Shape Rays(Vec2 centre, int count, float widthDegrees) {
  const float sector = 360.0f / static_cast<float>(count);
  return [=](Vec2 p) {
    const Vec2 d = p - centre;
    // Folds the angle to its distance from the nearest ray's axis: with 20 rays, 17 degrees gives
    // |8 - 9| = 1.
    const float fromAxis = std::abs(std::fmod(ClockAngle(d) + sector * 0.5f, sector) - sector * 0.5f);
    // Negative within the wedge. Past 90 degrees from the edge the nearest point is `centre`
    // itself, so the cap makes the sine 1 and the result the plain length.
    const float beyondEdge = std::min(fromAxis - widthDegrees * 0.5f, 90.0f) * kPi / 180.0f;
    return Length(d) * std::sin(beyondEdge);
  };
}

Shape Union(std::initializer_list<Shape> shapes) {
  return Union(std::vector<Shape>(shapes));
}

Shape Union(std::vector<Shape> shapes) {
  assert(!shapes.empty());
  return [s = std::move(shapes)](Vec2 p) {
    float d = s[0](p);
    for (size_t i = 1; i < s.size(); ++i) d = std::min(d, s[i](p));
    return d;
  };
}

Shape Intersect(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](Vec2 p) { return std::max(a(p), b(p)); };
}

Shape Subtract(Shape from, Shape cut) {
  // Negating `cut` turns it inside out, so this is an intersection with everything outside it.
  return [from = std::move(from), cut = std::move(cut)](Vec2 p) { return std::max(from(p), -cut(p)); };
}

Shape Offset(Shape shape, float amount) {
  return [shape = std::move(shape), amount](Vec2 p) { return shape(p) - amount; };
}

Shape Outline(Shape shape, float thickness) {
  return [shape = std::move(shape), half = thickness * 0.5f](Vec2 p) { return std::abs(shape(p)) - half; };
}

Shape Translate(Shape shape, Vec2 by) {
  return [shape = std::move(shape), by](Vec2 p) { return shape(p - by); };
}

Shape Rotate(Shape shape, Vec2 pivot, float degrees) {
  // The sample point is turned backwards, hence the minus, so that the shape itself appears turned
  // clockwise for positive degrees.
  const float radians = -degrees * kPi / 180.0f;
  const float c = std::cos(radians), s = std::sin(radians);
  return [shape = std::move(shape), pivot, c, s](Vec2 p) {
    const Vec2 d = p - pivot;
    return shape(pivot + Vec2{d.x * c - d.y * s, d.x * s + d.y * c});
  };
}

Shape MirrorX(Shape shape, float axisX) {
  return [shape = std::move(shape), axisX](Vec2 p) { return shape({2.0f * axisX - p.x, p.y}); };
}

}  // namespace spritegen
