/*
 * Builds paints as closures holding copies of their colours and stops, so a paint remains usable
 * after its maker returns.
 */
#include "tools/spritegen/Paint.h"

namespace spritegen {

Paint Solid(Rgba colour) {
  return [colour](Vec2) { return colour; };
}

Paint LinearGradient(Vec2 a, Rgba from, Vec2 b, Rgba to) {
  const Vec2 ab = b - a;
  const float squared = Dot(ab, ab);
  // Coinciding end points would divide by zero, so they give the first colour everywhere.
  return [=](Vec2 p) { return Mix(from, to, squared > 0.0f ? Clamp01(Dot(p - a, ab) / squared) : 0.0f); };
}

Paint RadialGradient(Vec2 centre, float radius, Rgba inner, Rgba outer) {
  return [=](Vec2 p) { return Mix(inner, outer, Clamp01(Length(p - centre) / radius)); };
}

// Equal y1 and y2 are fine: the middle band shrinks to a line.
Paint VerticalBands(float y0, Rgba top, float y1, float y2, Rgba middle, float y3, Rgba bottom) {
  return [=](Vec2 p) {
    if (p.y <= y1) return Mix(top, middle, SmoothStep(y0, y1, p.y));
    if (p.y < y2) return middle;
    return Mix(middle, bottom, SmoothStep(y2, y3, p.y));
  };
}

}  // namespace spritegen
