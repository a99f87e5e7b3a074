/*
 * Checks the shortening of amounts through tables of inputs and expected texts, one for each
 * integer width. Below 10000 in size all digits stay, with a point between thousands; from there
 * on a unit letter follows at most one decimal, which is cut towards zero and dropped when it is
 * 0.
 */
#include "game/ui/KiloFormatter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

struct IntCase {
  std::int32_t value;
  const char* expected;
};

TEST(KiloFormatterTest, FormatsThirtyTwoBitAmounts) {
  const IntCase cases[] = {
      {0, "0"},
      {40, "40"},
      {999, "999"},
      {1234, "1.234"},
      {9999, "9.999"},
      {-1234, "-1.234"},
      {-9999, "-9.999"},
      {10000, "10K"},
      {10050, "10K"},  // 10.05 is cut, not rounded
      {12599, "12.5K"},
      {-12599, "-12.5K"},
      {999999, "999.9K"},
      {1000000, "1M"},
      {1050000, "1M"},
      {3999999, "3.9M"},
      {999999999, "999.9M"},
      {1000000000, "1B"},
      {2147483647, "2.1B"},
      {-10000, "-10K"},
      {std::numeric_limits<std::int32_t>::min(), "-2.1B"},
  };
  for (const IntCase& c : cases) EXPECT_EQ(KiloFormatter::KiloFormat(c.value), c.expected) << c.value;
}

struct LongCase {
  std::int64_t value;
  const char* expected;
};

// Trillions are the last unit, so the largest value keeps seven digits before its T. The smallest
// value has no positive counterpart in 64 bits, so its sign cannot simply be flipped.
TEST(KiloFormatterTest, SixtyFourBitAmountsGoOnToTrillions) {
  const LongCase cases[] = {
      {12599, "12.5K"},
      {2147483648LL, "2.1B"},
      {999999999999LL, "999.9B"},
      {1000000000000LL, "1T"},
      {1250000000000LL, "1.2T"},
      {-1250000000000LL, "-1.2T"},
      {std::numeric_limits<std::int64_t>::max(), "9223372T"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372T"},
  };
  for (const LongCase& c : cases) EXPECT_EQ(KiloFormatter::KiloFormat(c.value), c.expected) << c.value;
}

}  // namespace
