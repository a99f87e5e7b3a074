// Marks drawn in the level (trail, aim ring, shadow) and full-screen layers (vignette, loading
// screen background and its ball emblem).
#include <vector>

#include "tools/spritegen/Drawings.h"

namespace spritegen {
namespace {

// Covers the whole canvas, for layers painted pixel by pixel.
Shape Everywhere() {
  // A constant distance far below zero puts each point deep inside, so no pixel comes near an
  // outline and the paint function alone decides what shows.
  return [](Vec2) { return -1.0e6f; };
}

// A ball with the classic panel pattern: a pentagon in the middle, five more at the edge and the
// seams between them; drawn at any size.
void DrawBall(Canvas& c, Vec2 o, float r) {
  // All measures below are given for a ball of radius 78 and scaled by `s`. The logo's ball has s
  // = 1; at radius 40, s is about 0.51 and the 5-unit rim becomes about 2.6.
  const float s = r / 78.0f;
  const Shape ball = Circle(o, r);
  c.FillSoft(Circle(o + Vec2{6.0f, 10.0f} * s, r), Hex(0x0B1030, 0.3f), 5.0f * s);
  // The dark disc is larger than the ball by 5 units, so the ball painted next leaves it showing
  // as a rim.
  c.Fill(Offset(ball, 5.0f * s), Hex(0x1E2540));
  // The light centre lies about 40 units from `o`, so the farthest point of the ball is about 118
  // away, just within the gradient's 120.
  c.Fill(ball, RadialGradient(o + Vec2{-26.0f, -30.0f} * s, 120.0f * s, Hex(0xFFFFFF), Hex(0xB9C4D8)));
  const Rgba patch = Hex(0x1E2540);
  // 0.809 is cos 36°, which places the star's inner vertices on the straight lines between its
  // tips, so the five-pointed star becomes a regular pentagon.
  c.Fill(Offset(Star(o, 25.0f * s, 25.0f * s * 0.809f, 5), 1.5f * s), patch);
  for (int i = 0; i < 5; ++i) {
    const float angle = 72.0f * static_cast<float>(i);
    const float radians = angle * kPi / 180.0f;
    const Vec2 dir{std::sin(radians), -std::cos(radians)};
    // The half turn points one tip at the ball's middle: 74 - 24 = 50, exactly where the seam
    // below ends. The far side reaches past radius 78, hence the clipping to the ball.
    const Shape edgePatch =
        Offset(Star(o + dir * 74.0f * s, 24.0f * s, 24.0f * s * 0.809f, 5, angle + 180.0f), 1.5f * s);
    c.Fill(Intersect(edgePatch, ball), patch);
    // The seam runs from a tip of the middle pentagon, at 25, to the facing tip of the edge patch,
    // at 50.
    c.Fill(Capsule(o + dir * 25.0f * s, o + dir * 50.0f * s, 2.5f * s), patch);
  }
  const Vec2 shine = o + Vec2{-34.0f, -40.0f} * s;
  // Turning the ellipse by -40 degrees sets its long axis across the line from the ball's centre,
  // so the shine follows the rim.
  c.Fill(Intersect(ball, Rotate(Ellipse(shine, Vec2{24.0f, 12.0f} * s), shine, -40.0f)),
         Hex(0xFFFFFF, 0.75f));
}

}  // namespace

void DrawTrailDot(Canvas& c) {
  const Vec2 o{32.0f, 32.0f};
  // Radius and softness add up to 30, within the 32 units from the centre to the canvas edge, so
  // the glow isn't cut off square.
  c.FillSoft(Circle(o, 16.0f), Hex(0xFFFFFF, 0.55f), 14.0f);
  c.FillSoft(Circle(o, 11.0f), Hex(0xFFFFFF), 3.0f);
}

void DrawAimRing(Canvas& c) {
  const Vec2 o{64.0f, 64.0f};
  // Outlines are centred on their circles, so the rings cover radii 38 to 46 and 19.5 to 24.5.
  std::vector<Shape> parts{Outline(Circle(o, 42.0f), 8.0f), Outline(Circle(o, 22.0f), 5.0f), Circle(o, 6.0f)};
  for (float angle : {0.0f, 90.0f, 180.0f, 270.0f}) {
    // With its round caps the tick spans y = 0.5 to 17.5, ending just short of the outer ring,
    // whose top is at y = 18.
    parts.push_back(Rotate(Capsule({64.0f, 4.0f}, {64.0f, 14.0f}, 3.5f), o, angle));
  }
  // The parts are merged before painting so that the dark edge lies beneath all of them; painted
  // one by one, a tick's edge would darken the ring beside it.
  const Shape marker = Union(std::move(parts));
  c.FillSoft(Offset(marker, 2.0f), Hex(0x0B1030, 0.4f), 2.5f);
  c.Fill(marker, Hex(0xFFFFFF));
}

void DrawShadowBlob(Canvas& c) {
  // 34 + 28 = 62 keeps the soft edge within the 64 units to the canvas border.
  c.FillSoft(Circle({64.0f, 64.0f}, 34.0f), Hex(0x000000, 0.85f), 28.0f);
}

void DrawVignette(Canvas& c) {
  const Vec2 size = c.DesignSize();
  c.Fill(Everywhere(), [size](Vec2 p) {
    // Each axis is divided by its half size, so the length is 1 at the middle of a side and about
    // 1.41 in a corner, whatever the canvas proportions. Corners therefore reach the full 0.75
    // opacity, and nothing darkens below 0.55.
    const Vec2 d{(p.x - size.x * 0.5f) / (size.x * 0.5f), (p.y - size.y * 0.5f) / (size.y * 0.5f)};
    return Hex(0x000000, 0.75f * SmoothStep(0.55f, 1.4f, Length(d)));
  });
}

void DrawLoadingBackground(Canvas& c) {
  c.Fill(Everywhere(), LinearGradient({0.0f, 0.0f}, Hex(0x63CCFF), {0.0f, 512.0f}, Hex(0x2456D8)));
  const auto beam = [](Vec2 p) { return Hex(0xFFFFFF, 0.09f * (1.0f - Clamp01(p.y / 420.0f))); };
  // The rays start above the canvas, so their meeting point stays out of sight. Twenty rays stand
  // 18 degrees apart, leaving 11 degrees between wedges 7 wide; their opacity fades to nothing at
  // y = 420.
  c.Fill(Rays({144.0f, -60.0f}, 20, 7.0f), beam);
  for (const auto& [centre, radius] : std::vector<std::pair<Vec2, float>>{{{40.0f, 90.0f}, 22.0f},
                                                                          {{250.0f, 60.0f}, 30.0f},
                                                                          {{220.0f, 250.0f}, 16.0f},
                                                                          {{60.0f, 300.0f}, 12.0f}}) {
    c.FillSoft(Circle(centre, radius), Hex(0xFFFFFF, 0.12f), 3.0f);
  }
  // The pitch rising at the bottom, with the centre circle's line.
  const Shape pitch = Ellipse({144.0f, 600.0f}, {300.0f, 170.0f});
  // The ellipse's crest is at 600 - 170 = 430; growing it by 8 leaves a darker band from about y =
  // 422 once the lighter pitch covers the rest.
  c.Fill(Offset(pitch, 8.0f), Hex(0x2E9E48));
  c.Fill(pitch, LinearGradient({0.0f, 430.0f}, Hex(0x6FDB5E), {0.0f, 512.0f}, Hex(0x3DAA45)));
  c.Fill(Intersect(Outline(Ellipse({144.0f, 540.0f}, {110.0f, 46.0f}), 5.0f), pitch), Hex(0xFFFFFF, 0.7f));
}

void DrawLogoBall(Canvas& c) {
  // Speed arcs curving in from the lower left.
  const Vec2 turn{262.0f, 332.0f};
  const Rgba arcs[] = {Hex(0xFFD93D), Hex(0xFF8A3D), Hex(0xFF4F7B)};
  for (int i = 0; i < 3; ++i) {
    const float radius = 200.0f + 20.0f * static_cast<float>(i);
    // The radii step by 20 and the arcs are 12 thick; with 3 units of dark edge on both sides, a
    // gap of 2 remains. Each larger arc starts 3 degrees earlier and so trails further.
    const Shape arc = Arc(turn, radius, 12.0f, 297.0f - 3.0f * static_cast<float>(i), 326.0f);
    c.Fill(Offset(arc, 3.0f), Hex(0x1E2540, 0.8f));
    c.Fill(arc, arcs[i]);
  }
  // The ball comes last because it hides the upper ends of the arcs.
  DrawBall(c, {148.0f, 112.0f}, 78.0f);
}

void DrawIconSpeed(Canvas& c) {
  // Speed lines streaming off the ball's left side.
  const float lines[][3] = {{40.0f, 16.0f, 48.0f}, {64.0f, 11.0f, 40.0f}, {88.0f, 20.0f, 48.0f}};
  for (const auto& line : lines) {
    // A row holds y, left x and the x of the ball's left edge at that height: at y = 40 this is 80
    // - 32 = 48. The extra 20 units tuck the streak's end under the ball.
    const Shape streak = Capsule({line[1], line[0]}, {line[2] + 20.0f, line[0]}, 6.0f);
    c.Fill(Offset(streak, 3.5f), Hex(0x1E2540));
    c.Fill(streak, Hex(0xFFFFFF));
  }
  DrawBall(c, {80.0f, 64.0f}, 40.0f);
}

void DrawIconIncome(Canvas& c) {
  // A stack of three coins seen from the side, and an arrow rising beside it.
  for (int i = 0; i < 3; ++i) {
    // Coins are painted from the bottom up, at y = 100, 80 and 60, so each one overlaps the coin
    // below it.
    const float y = 100.0f - 20.0f * static_cast<float>(i);
    const Shape edge =
        Union({Ellipse({52.0f, y}, {36.0f, 13.0f}), RoundedRect({16.0f, y - 10.0f}, {88.0f, y}, 2.0f),
               Ellipse({52.0f, y - 10.0f}, {36.0f, 13.0f})});
    c.Fill(Offset(edge, 3.5f), Hex(0x8A4A00));
    c.Fill(Union({Ellipse({52.0f, y}, {36.0f, 13.0f}), RoundedRect({16.0f, y - 10.0f}, {88.0f, y}, 2.0f)}),
           LinearGradient({16.0f, 0.0f}, Hex(0xFFC530), {88.0f, 0.0f}, Hex(0xE08A00)));
    c.Fill(Ellipse({52.0f, y - 10.0f}, {36.0f, 13.0f}), Hex(0xFFE066));
    c.Fill(Ellipse({52.0f, y - 10.0f}, {24.0f, 7.5f}), Hex(0xFFC72C));
  }
  // Shaft and head are joined first, so the dark outline runs around the whole arrow and not
  // across the place where they meet.
  const Shape arrow = Union({Capsule({106.0f, 104.0f}, {106.0f, 44.0f}, 7.0f),
                             Offset(Polygon({{106.0f, 16.0f}, {124.0f, 44.0f}, {88.0f, 44.0f}}), 2.0f)});
  c.Fill(Offset(arrow, 3.5f), Hex(0x145A22));
  c.Fill(arrow, LinearGradient({0.0f, 16.0f}, Hex(0x8CF06C), {0.0f, 110.0f}, Hex(0x2FAE3A)));
}

}  // namespace spritegen
