// The reward panel's faces (victory, defeat and a star-eyed praise face) and the rays that turn
// behind them.
#include "tools/spritegen/Drawings.h"

namespace spritegen {
namespace {

// Features are placed relative to this centre, but the rim's gradient in DrawFaceBase uses fixed
// heights and must be moved along with it.
constexpr Vec2 kFace{128.0f, 124.0f};
constexpr float kFaceRadius = 106.0f;
const Rgba kFeature = Hex(0x5A2410);

// Has to run before the features, because its opaque disc would cover them.
void DrawFaceBase(Canvas& c) {
  c.FillSoft(Circle(kFace + Vec2{0.0f, 9.0f}, kFaceRadius + 4.0f), Hex(0x6A3000, 0.3f), 7.0f);
  c.Fill(Circle(kFace, kFaceRadius + 6.0f),
         LinearGradient({0.0f, 16.0f}, Hex(0xF09A12), {0.0f, 236.0f}, Hex(0xC25E00)));
  c.Fill(Circle(kFace, kFaceRadius),
         RadialGradient(kFace + Vec2{-30.0f, -44.0f}, 175.0f, Hex(0xFFF27E), Hex(0xFFA91C)));
  // A darker crescent along the chin gives the face its roundness.
  c.Fill(Subtract(Circle(kFace, kFaceRadius), Circle(kFace + Vec2{0.0f, -16.0f}, kFaceRadius)),
         Hex(0xF08800, 0.35f));
  c.Fill(Rotate(Ellipse(kFace + Vec2{-44.0f, -60.0f}, {34.0f, 17.0f}), kFace + Vec2{-44.0f, -60.0f}, -32.0f),
         Hex(0xFFFFFF, 0.55f));
}

// A wide-open laughing mouth: dark inside, a row of teeth on top and the tongue below.
void DrawOpenSmile(Canvas& c) {
  const Vec2 m = kFace + Vec2{0.0f, 24.0f};
  // The circle is cut at y 154 and then grown by 6, which rounds the corners and puts the mouth
  // between y 148 and 210.
  const Shape mouth =
      Offset(Intersect(Circle(m, 56.0f), HalfPlane(m + Vec2{0.0f, 6.0f}, {0.0f, 1.0f})), 6.0f);
  c.Fill(Offset(mouth, 3.0f), Hex(0x8A3A0C));
  c.Fill(mouth, Hex(0x6B1A12));
  c.Fill(Intersect(mouth, Circle(m + Vec2{0.0f, 74.0f}, 38.0f)), Hex(0xFF5E6C));
  // The rectangle is wider and taller than the top of the mouth, so clipping leaves only its
  // straight lower edge, at y 166, in view.
  c.Fill(Intersect(mouth, RoundedRect(m + Vec2{-70.0f, -10.0f}, m + Vec2{70.0f, 18.0f}, 4.0f)),
         Hex(0xFFFFFF));
}

// The cheeks overlap the corners of the open mouth, so calling this after DrawOpenSmile lays the
// blush over them.
void DrawCheeks(Canvas& c) {
  for (float side : {-1.0f, 1.0f}) {
    c.FillSoft(Ellipse(kFace + Vec2{side * 66.0f, 22.0f}, {17.0f, 10.0f}), Hex(0xFF6A5E, 0.45f), 5.0f);
  }
}

}  // namespace

void DrawEmojiVictory(Canvas& c) {
  DrawFaceBase(c);
  // Eyes shut with joy: two upward arcs.
  for (float side : {-1.0f, 1.0f}) {
    // Angles run clockwise from straight up, so 290 to 70 passes over the top and spans 140
    // degrees.
    c.Fill(Arc(kFace + Vec2{side * 40.0f, -10.0f}, 19.0f, 10.0f, 290.0f, 70.0f), kFeature);
  }
  DrawOpenSmile(c);
  DrawCheeks(c);
}

void DrawEmojiDefeat(Canvas& c) {
  DrawFaceBase(c);
  for (float side : {-1.0f, 1.0f}) {
    const Vec2 eye = kFace + Vec2{side * 38.0f, -12.0f};
    c.Fill(Ellipse(eye, {13.0f, 18.0f}), kFeature);
    // The offset is not mirrored by side: both highlights sit to the right, as if lit from one
    // place.
    c.Fill(Circle(eye + Vec2{4.0f, -7.0f}, 4.5f), Hex(0xFFFFFF));
    // Brows raised toward the middle.
    c.Fill(Capsule(kFace + Vec2{side * 62.0f, -40.0f}, kFace + Vec2{side * 24.0f, -52.0f}, 5.0f), kFeature);
  }
  // The arc's centre lies far below the face's, at y 220, so only its top shows, peaking near y
  // 176 as a frown.
  c.Fill(Arc(kFace + Vec2{0.0f, 96.0f}, 44.0f, 11.0f, 302.0f, 58.0f), kFeature);
  // A tear rolling down the left cheek.
  const Vec2 tear = kFace + Vec2{-52.0f, 30.0f};
  // The triangle's base corners are about 11.7 from the centre, just inside the circle of 12, so
  // no corner sticks out where the two join.
  const Shape drop =
      Union({Circle(tear, 12.0f),
             Polygon({tear + Vec2{-11.0f, -4.0f}, tear + Vec2{0.0f, -30.0f}, tear + Vec2{11.0f, -4.0f}})});
  c.Fill(Offset(drop, 2.5f), Hex(0x1F5FC4));
  c.Fill(drop,
         LinearGradient(tear - Vec2{0.0f, 30.0f}, Hex(0x9BE4FF), tear + Vec2{0.0f, 12.0f}, Hex(0x3A8DFF)));
  c.Fill(Ellipse(tear + Vec2{-4.0f, -3.0f}, {3.0f, 5.0f}), Hex(0xFFFFFF, 0.85f));
}

void DrawEmojiStarEyes(Canvas& c) {
  DrawFaceBase(c);
  for (float side : {-1.0f, 1.0f}) {
    const Vec2 eye = kFace + Vec2{side * 40.0f, -16.0f};
    // Growing the star by 3 rounds its tips; the next fill grows it by 3 more, leaving a rim of
    // that width.
    const Shape star = Offset(Star(eye, 27.0f, 12.0f, 5), 3.0f);
    c.Fill(Offset(star, 3.0f), Hex(0xB3261E));
    c.Fill(star,
           LinearGradient(eye - Vec2{0.0f, 28.0f}, Hex(0xFF8A7A), eye + Vec2{0.0f, 26.0f}, Hex(0xF0302C)));
    c.Fill(Circle(eye + Vec2{-7.0f, -8.0f}, 4.0f), Hex(0xFFFFFF, 0.8f));
  }
  DrawOpenSmile(c);
}

void DrawBurstRays(Canvas& c) {
  const Vec2 o{256.0f, 256.0f};
  // Builds a white paint whose alpha goes from inner to outer over 256 units; halfway, at 128, the
  // rays get 0.475. The returned lambda holds copies, so it outlives this call.
  const auto fading = [o](float inner, float outer) {
    return [=](Vec2 p) {
      const float t = Clamp01(Length(p - o) / 256.0f);
      return Hex(0xFFFFFF, Mix(inner, outer, SmoothStep(0.0f, 1.0f, t)));
    };
  };
  c.Fill(Intersect(Rays(o, 16, 11.0f), Circle(o, 255.0f)), fading(0.95f, 0.0f));
  // The glow is full up to 10 units from the centre and gone at 130, on top of the paint's own
  // fading.
  c.FillSoft(Circle(o, 70.0f), fading(0.9f, 0.0f), 60.0f);
}

}  // namespace spritegen
