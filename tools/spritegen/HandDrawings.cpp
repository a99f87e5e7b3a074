// The tutorial's pointing hand and the dotted curves it traces.
//
// The drawing hints show the curve image over a 420 x 940 element and fill it upward from the ball;
// the curves pass through the hint's path points, so the dots lie where the hand moves.
#include <vector>

#include "tools/spritegen/Drawings.h"

namespace spritegen {
namespace {

constexpr Vec2 kHandPivot{128.0f, 140.0f};
constexpr float kHandTilt = -12.0f;  // leaning left, the way a right hand points
constexpr Vec2 kFingertipUpright{112.0f, 17.0f};

Shape HandUpright() {
  return Union({
      Capsule({112.0f, 36.0f}, {112.0f, 122.0f}, 19.0f),      // index finger
      RoundedRect({90.0f, 108.0f}, {190.0f, 198.0f}, 34.0f),  // palm
      Capsule({140.0f, 112.0f}, {140.0f, 140.0f}, 17.0f),     // folded fingers
      Capsule({166.0f, 120.0f}, {166.0f, 146.0f}, 16.0f), Capsule({189.0f, 134.0f}, {186.0f, 156.0f}, 14.0f),
      Capsule({94.0f, 160.0f}, {68.0f, 130.0f}, 17.0f),  // thumb
  });
}

Shape Tilted(Shape shape) {
  return Rotate(std::move(shape), kHandPivot, kHandTilt);
}

// Points of the hint path in the curve element's design space (y down), from the ball upward.
std::vector<Vec2> HintPathLeft() {
  return {{335.0f, 915.0f}, {165.0f, 735.0f}, {85.0f, 505.0f}, {135.0f, 255.0f}, {335.0f, 25.0f}};
}

Vec2 CatmullRom(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  return 0.5f * ((2.0f * p1) + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

// The smooth curve through the path points, densely sampled.
std::vector<Vec2> SampleCurve(const std::vector<Vec2>& points) {
  constexpr int kStepsPerSegment = 200;
  std::vector<Vec2> samples;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const Vec2 p0 = i == 0 ? points[0] * 2.0f - points[1] : points[i - 1];
    const Vec2 p3 = i + 2 < points.size() ? points[i + 2] : points[i + 1] * 2.0f - points[i];
    for (int s = 0; s < kStepsPerSegment; ++s) {
      samples.push_back(
          CatmullRom(p0, points[i], points[i + 1], p3, static_cast<float>(s) / kStepsPerSegment));
    }
  }
  samples.push_back(points.back());
  return samples;
}

// Dots every `spacing` units along the curve, starting `start` units in, stopping `end` units short.
std::vector<Vec2> DotsAlong(const std::vector<Vec2>& curve, float start, float spacing, float end) {
  float total = 0.0f;
  for (size_t i = 1; i < curve.size(); ++i) total += Length(curve[i] - curve[i - 1]);
  std::vector<Vec2> dots;
  float travelled = 0.0f, next = start;
  for (size_t i = 1; i < curve.size() && next <= total - end; ++i) {
    const float step = Length(curve[i] - curve[i - 1]);
    while (step > 0.0f && next <= travelled + step && next <= total - end) {
      dots.push_back(curve[i - 1] + (curve[i] - curve[i - 1]) * ((next - travelled) / step));
      next += spacing;
    }
    travelled += step;
  }
  return dots;
}

// White dots with a soft dark edge and a chevron at the far end, pointing the way to draw.
void DrawHintCurve(Canvas& c, bool mirrored) {
  const std::vector<Vec2> curve = SampleCurve(HintPathLeft());
  std::vector<Shape> dots;
  for (Vec2 dot : DotsAlong(curve, 40.0f, 52.0f, 70.0f)) dots.push_back(Circle(dot, 13.0f));
  const Vec2 end = curve.back();
  const Vec2 before = curve[curve.size() - 40];
  const Vec2 forward = Normalized(end - before);
  const Vec2 side{-forward.y, forward.x};
  const Vec2 tip = end - forward * 4.0f;
  const Shape chevron = Union({Capsule(tip, tip - forward * 32.0f + side * 22.0f, 9.0f),
                               Capsule(tip, tip - forward * 32.0f - side * 22.0f, 9.0f)});
  Shape marks = Union({Union(std::move(dots)), chevron});
  if (mirrored) marks = MirrorX(std::move(marks), c.DesignSize().x * 0.5f);
  c.FillSoft(Translate(Offset(marks, 3.0f), {0.0f, 4.0f}), Hex(0x101633, 0.35f), 4.0f);
  c.Fill(Offset(marks, 3.5f), Hex(0x1B2447, 0.45f));
  c.Fill(marks, Hex(0xFFFFFF));
}

}  // namespace

Vec2 HandFingertipDesign() {
  return Rotated(kFingertipUpright, kHandPivot, kHandTilt);
}

void DrawHand(Canvas& c) {
  const Shape hand = Tilted(HandUpright());
  const Shape cuff = Tilted(RoundedRect({100.0f, 190.0f}, {184.0f, 230.0f}, 12.0f));
  const Shape whole = Union({hand, cuff});
  c.FillSoft(Translate(Offset(whole, 7.0f), {7.0f, 8.0f}), Hex(0x0B1030, 0.28f), 5.0f);
  c.Fill(Offset(whole, 7.0f), Hex(0x232A4D));
  c.Fill(hand, LinearGradient({80.0f, 30.0f}, Hex(0xFFFFFF), {200.0f, 210.0f}, Hex(0xDCE3F0)));
  // Shade on the back of the hand's right side, and the lines between the folded fingers.
  c.Fill(Intersect(hand, Tilted(Circle({196.0f, 196.0f}, 60.0f))), Hex(0xC9D2E4, 0.55f));
  const Rgba crease = Hex(0x9CA7C2);
  c.Fill(Tilted(Capsule({127.0f, 108.0f}, {127.0f, 124.0f}, 2.4f)), crease);
  c.Fill(Tilted(Capsule({153.0f, 110.0f}, {153.0f, 126.0f}, 2.4f)), crease);
  c.Fill(Tilted(Capsule({178.0f, 124.0f}, {178.0f, 138.0f}, 2.2f)), crease);
  c.Fill(Tilted(Capsule({102.0f, 156.0f}, {110.0f, 166.0f}, 2.2f)), crease);
  // Light along the finger.
  c.Fill(Tilted(Capsule({103.0f, 40.0f}, {103.0f, 92.0f}, 4.0f)), Hex(0xFFFFFF, 0.9f));
  // A sleeve cuff with its own outline over the wrist.
  c.Fill(Offset(cuff, 5.0f), Hex(0x232A4D));
  c.Fill(cuff, LinearGradient({0.0f, 190.0f}, Hex(0x5C9BFF), {0.0f, 230.0f}, Hex(0x2F63E0)));
  c.Fill(Intersect(cuff, Tilted(RoundedRect({104.0f, 194.0f}, {180.0f, 204.0f}, 5.0f))),
         Hex(0xFFFFFF, 0.35f));
}

void DrawHintCurveLeft(Canvas& c) {
  DrawHintCurve(c, false);
}

void DrawHintCurveRight(Canvas& c) {
  DrawHintCurve(c, true);
}

}  // namespace spritegen
