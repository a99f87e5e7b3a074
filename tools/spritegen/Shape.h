// Shapes as signed distance functions: a shape answers, for a point of design space, its distance
// to the outline, negative inside. Distances are exact or lower bounds, so the canvas may skip
// supersampling wherever a pixel is surely inside or outside; combinations keep that property.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "tools/spritegen/Geometry.h"

namespace spritegen {

using Shape = std::function<float(Vec2)>;

Shape Circle(Vec2 centre, float radius);
// An axis-aligned ellipse; its distance is an estimate, good enough for anti-aliasing.
Shape Ellipse(Vec2 centre, Vec2 radii);
// Rounded rectangle from its corner points, corner radius clamped to fit.
Shape RoundedRect(Vec2 min, Vec2 max, float radius);
Shape Capsule(Vec2 a, Vec2 b, float radius);
// A closed polygon, vertices in either winding.
Shape Polygon(std::vector<Vec2> vertices);
// Star with `points` tips, the first pointing up, turned by `degrees`.
Shape Star(Vec2 centre, float outerRadius, float innerRadius, int points, float degrees = 0.0f);
// A thick arc around `centre` with round caps, from `fromDegrees` to `toDegrees` clockwise, angles
// measured clockwise from straight up.
Shape Arc(Vec2 centre, float radius, float thickness, float fromDegrees, float toDegrees);
// Everything on the side of the line through `point` that `inward` points to.
Shape HalfPlane(Vec2 point, Vec2 inward);
// Rays from `centre`: `count` wedges, each `widthDegrees` wide, the first pointing up.
Shape Rays(Vec2 centre, int count, float widthDegrees);

Shape Union(std::initializer_list<Shape> shapes);
Shape Union(std::vector<Shape> shapes);
Shape Intersect(Shape a, Shape b);
Shape Subtract(Shape from, Shape cut);
// Grows (positive) or shrinks (negative) a shape by `amount`: outlines and rounded corners.
Shape Offset(Shape shape, float amount);
// The band of width `thickness` centred on the outline.
Shape Outline(Shape shape, float thickness);
Shape Translate(Shape shape, Vec2 by);
Shape Rotate(Shape shape, Vec2 pivot, float degrees);
// Mirrors a shape left to right about the vertical line x = `axisX`.
Shape MirrorX(Shape shape, float axisX);

}  // namespace spritegen
