// What a filled shape is painted with: a colour for each point of design space.
#pragma once

#include <functional>

#include "tools/spritegen/Geometry.h"

namespace spritegen {

using Paint = std::function<Rgba(Vec2)>;

Paint Solid(Rgba colour);
// From `from` at point a to `to` at point b, held constant beyond both ends.
Paint LinearGradient(Vec2 a, Rgba from, Vec2 b, Rgba to);
// From `inner` at `centre` to `outer` at `radius` and beyond.
Paint RadialGradient(Vec2 centre, float radius, Rgba inner, Rgba outer);
// Three stops down the y axis: `top` at y0, `middle` from y1 to y2, `bottom` at y3. Panels keep their
// stretched middle rows flat this way.
Paint VerticalBands(float y0, Rgba top, float y1, float y2, Rgba middle, float y3, Rgba bottom);

}  // namespace spritegen
