// Gold pieces: the coin, the reward stars and the sparkle that glints on them.
#include "tools/spritegen/Drawings.h"

namespace spritegen {
namespace {

// A five-pointed star with rounded tips, outlined, bevelled and shined; the colours make it gold or
// grey.
struct StarColours {
  Rgba outline, bodyTop, bodyBottom, bevelTop, bevelBottom, shadow;
};

void DrawRewardStar(Canvas& c, const StarColours& colours) {
  const Vec2 o{64.0f, 68.0f};
  const Shape star = Offset(Star(o, 50.0f, 23.0f, 5), 5.0f);
  c.FillSoft(Translate(Offset(star, 4.0f), {0.0f, 4.0f}), colours.shadow, 3.0f);
  c.Fill(Offset(star, 4.5f), colours.outline);
  c.Fill(star, LinearGradient({0.0f, 14.0f}, colours.bodyTop, {0.0f, 118.0f}, colours.bodyBottom));
  c.Fill(Offset(star, -8.0f),
         LinearGradient({0.0f, 28.0f}, colours.bevelTop, {0.0f, 106.0f}, colours.bevelBottom));
  const Shape shine =
      Intersect(Offset(star, -8.0f), Rotate(Ellipse({50.0f, 50.0f}, {18.0f, 9.0f}), {50.0f, 50.0f}, -35.0f));
  c.Fill(shine, Hex(0xFFFFFF, 0.55f));
}

}  // namespace

void DrawCoin(Canvas& c) {
  const Vec2 o{64.0f, 62.0f};
  c.FillSoft(Circle(o + Vec2{0.0f, 5.0f}, 56.0f), Hex(0x5A3000, 0.35f), 4.0f);
  // Outer edge, raised rim, the recess inside it and the face.
  c.Fill(Circle(o, 58.0f), LinearGradient({0.0f, 6.0f}, Hex(0xE08E00), {0.0f, 120.0f}, Hex(0x9C5000)));
  c.Fill(Circle(o, 54.5f), LinearGradient({0.0f, 10.0f}, Hex(0xFFEC8F), {0.0f, 116.0f}, Hex(0xF5A300)));
  c.Fill(Circle(o, 44.0f), LinearGradient({0.0f, 20.0f}, Hex(0xD98C00), {0.0f, 104.0f}, Hex(0xFFD75C)));
  c.Fill(Circle(o, 41.0f), RadialGradient(o + Vec2{-12.0f, -14.0f}, 56.0f, Hex(0xFFE46E), Hex(0xFFB515)));
  // An embossed star: a dark lower edge and a light upper edge around the raised face.
  const Shape star = Offset(Star(o, 22.0f, 10.0f, 5), 2.5f);
  c.Fill(Translate(star, {0.0f, 3.0f}), Hex(0xB86C00));
  c.Fill(Translate(star, {0.0f, -1.5f}), Hex(0xFFF8D0));
  c.Fill(star, LinearGradient(o - Vec2{0.0f, 24.0f}, Hex(0xFFEE8A), o + Vec2{0.0f, 24.0f}, Hex(0xFFCC33)));
  // Light catching the upper left of the rim, and a glint.
  c.Fill(Subtract(Circle(o, 53.0f), Circle(o + Vec2{6.0f, 7.0f}, 53.0f)), Hex(0xFFFFFF, 0.6f));
  c.Fill(Star(o + Vec2{-31.0f, -29.0f}, 12.0f, 2.6f, 4), Hex(0xFFFFFF, 0.95f));
}

void DrawStar(Canvas& c) {
  DrawRewardStar(
      c, {Hex(0xC8650A), Hex(0xFFE66A), Hex(0xFFA200), Hex(0xFFF39A), Hex(0xFFC21A), Hex(0x6A3500, 0.35f)});
}

void DrawStarEmpty(Canvas& c) {
  DrawRewardStar(
      c, {Hex(0x6E7689), Hex(0xD9DDE5), Hex(0x9EA5B4), Hex(0xE6E9EF), Hex(0xB3B9C6), Hex(0x1C2033, 0.3f)});
}

void DrawSparkle(Canvas& c) {
  const Vec2 o{32.0f, 32.0f};
  c.FillSoft(Circle(o, 6.0f), Hex(0xFFFFFF, 0.7f), 10.0f);
  c.Fill(Offset(Star(o, 28.0f, 5.0f, 4), 1.0f), Hex(0xFFFFFF));
  c.Fill(Offset(Star(o, 14.0f, 3.0f, 4, 45.0f), 0.5f), Hex(0xFFFFFF, 0.8f));
}

}  // namespace spritegen
