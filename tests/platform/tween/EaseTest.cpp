/*
 * Checks the easing curves three ways: all start at 0 and end at 1, chosen samples match values
 * worked out from the formulas, and the in, out and in-out forms of a family mirror each other.
 * The samples fix the shape of a curve, and the mirror rules carry that over to the halves that
 * have no sample. A last test bounds the curves that overshoot or bounce.
 */
#include "platform/tween/Ease.h"

#include <gtest/gtest.h>

#include <vector>

using platform::Ease;
using platform::EaseValue;

namespace {

// The three forms of one curve, kept together so that the symmetry test can compare them. Linear
// has no such forms and is left out of the list.
struct Family {
  Ease in;
  Ease out;
  Ease inOut;
};

const std::vector<Family>& Families() {
  static const std::vector<Family> families = {
      {Ease::InSine, Ease::OutSine, Ease::InOutSine},
      {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad},
      {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic},
      {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart},
      {Ease::InQuint, Ease::OutQuint, Ease::InOutQuint},
      {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo},
      {Ease::InCirc, Ease::OutCirc, Ease::InOutCirc},
      {Ease::InBack, Ease::OutBack, Ease::InOutBack},
      {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic},
      {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce},
  };
  return families;
}

}  // namespace

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
  // Walks the enum by number, so it relies on the values being contiguous from 0 with InOutBounce
  // last; a curve placed after that one would not be visited.
  for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
    const auto ease = static_cast<Ease>(i);
    EXPECT_NEAR(EaseValue(ease, 0.0f), 0.0f, 1e-5f) << platform::EaseName(ease);
    EXPECT_NEAR(EaseValue(ease, 1.0f), 1.0f, 1e-5f) << platform::EaseName(ease);
  }
}

TEST(Ease, KnownValues) {
  struct Case {
    Ease ease;
    float t;
    float expected;
  };
  // In-out samples lie off the middle, where every such curve gives 0.5. InOutQuad at 0.25 is 2 *
  // 0.25 * 0.25 = 0.125. InBack at 0.5 is 2.70158 * 0.125 - 1.70158 * 0.25 = -0.0876975, below
  // zero because the curve first pulls back.
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},          {Ease::InSine, 0.5f, 0.2928932f},
      {Ease::OutSine, 0.5f, 0.7071068f},   {Ease::InOutSine, 0.25f, 0.1464466f},
      {Ease::InQuad, 0.5f, 0.25f},         {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},    {Ease::InOutQuad, 0.75f, 0.875f},
      {Ease::InCubic, 0.5f, 0.125f},       {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.25f, 0.0625f},  {Ease::InQuart, 0.5f, 0.0625f},
      {Ease::OutQuart, 0.5f, 0.9375f},     {Ease::InOutQuart, 0.25f, 0.03125f},
      {Ease::InQuint, 0.5f, 0.03125f},     {Ease::OutQuint, 0.5f, 0.96875f},
      {Ease::InExpo, 0.5f, 0.03125f},      {Ease::OutExpo, 0.5f, 0.96875f},
      {Ease::InOutExpo, 0.25f, 0.015625f}, {Ease::InCirc, 0.5f, 0.1339746f},
      {Ease::OutCirc, 0.5f, 0.8660254f},   {Ease::InBack, 0.5f, -0.0876975f},
      {Ease::OutBack, 0.5f, 1.0876975f},   {Ease::InOutBack, 0.25f, -0.0996818f},
      {Ease::InElastic, 0.5f, -0.015625f}, {Ease::OutElastic, 0.5f, 1.015625f},
      {Ease::InBounce, 0.5f, 0.234375f},   {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::OutBounce, 0.9f, 0.988125f},  {Ease::InOutBounce, 0.25f, 0.1171875f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5f) << platform::EaseName(c.ease) << " at " << c.t;
  }
}

// Out is In mirrored, and every in-out curve is point-symmetric about its middle: this pins down both
// halves of each in-out formula, not only the samples above.
TEST(Ease, OutMirrorsInAndInOutIsSymmetric) {
  for (const Family& family : Families()) {
    // The float step gathers rounding, so whether t = 1 itself is sampled is left open; the ends
    // have their own test.
    for (float t = 0.0f; t <= 1.0f; t += 0.05f) {
      // For the quadratic pair at t = 0.25, out gives 0.4375 and in at 0.75 gives 0.5625, which
      // add up to 1.
      EXPECT_NEAR(EaseValue(family.out, t), 1.0f - EaseValue(family.in, 1.0f - t), 1e-5f)
          << platform::EaseName(family.out) << " at " << t;
      EXPECT_NEAR(EaseValue(family.inOut, t), 1.0f - EaseValue(family.inOut, 1.0f - t), 1e-5f)
          << platform::EaseName(family.inOut) << " at " << t;
    }
    // Checked apart from the loop, whose rounded steps may only come near 0.5.
    EXPECT_NEAR(EaseValue(family.inOut, 0.5f), 0.5f, 1e-5f) << platform::EaseName(family.inOut);
  }
}

TEST(Ease, BackOvershootsAndBounceStaysInRange) {
  float lowest = 0.0f;
  float highest = 0.0f;
  for (float t = 0.0f; t <= 1.0f; t += 0.01f) {
    lowest = std::min(lowest, EaseValue(Ease::InBack, t));
    highest = std::max(highest, EaseValue(Ease::OutBack, t));
    // The small margin is for rounding only: the bounces touch 1 from below and do not cross it.
    EXPECT_GE(EaseValue(Ease::OutBounce, t), -1e-6f);
    EXPECT_LE(EaseValue(Ease::OutBounce, t), 1.0f + 1e-6f);
  }
  // The standard overshoot of 1.70158 dips about 10% below the start.
  EXPECT_NEAR(lowest, -0.1f, 0.003f);
  // OutBack is InBack mirrored, so a dip of 0.1 below the start becomes a rise of 0.1 above the
  // end.
  EXPECT_NEAR(highest, 1.1f, 0.003f);
}
