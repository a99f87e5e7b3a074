#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <vector>

namespace platform {
namespace {

std::vector<uint32_t> Draw(int count) {
  std::vector<uint32_t> numbers;
  for (int i = 0; i < count; ++i) numbers.push_back(Random::Next());
  return numbers;
}

TEST(RandomTest, SameSeedRepeatsTheSequenceAndAnotherSeedDoesNot) {
  Random::SetSeed(7);
  const auto first = Draw(16);
  Random::SetSeed(7);
  EXPECT_EQ(Draw(16), first);
  Random::SetSeed(8);
  EXPECT_NE(Draw(16), first);
}

// A replay recorded on one machine must draw the same numbers on another: the mapping is ours, not a
// library distribution's, so the values for a seed are fixed.
TEST(RandomTest, SeedGivesTheSameNumbersEverywhere) {
  Random::SetSeed(5489);  // the engine's reference seed: its first output is 3499211612
  EXPECT_EQ(Random::Next(), 3499211612u);
  Random::SetSeed(5489);
  EXPECT_EQ(Random::RangeInt(0, 10), 8);  // 3499211612 * 10 >> 32
}

TEST(RandomTest, RangesStayInsideAndReachBothEnds) {
  Random::SetSeed(1);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int value = Random::RangeInt(-3, 3);
    ASSERT_GE(value, -3);
    ASSERT_LT(value, 3);
    seen.insert(value);
  }
  EXPECT_EQ(seen, (std::set<int>{-3, -2, -1, 0, 1, 2}));

  float lowest = 1e9f, highest = -1e9f;
  for (int i = 0; i < 2000; ++i) {
    const float value = Random::Range(2.0f, 4.0f);
    ASSERT_GE(value, 2.0f);
    ASSERT_LT(value, 4.0f);
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
  }
  EXPECT_LT(lowest, 2.05f);
  EXPECT_GT(highest, 3.95f);
}

TEST(RandomTest, EmptyOrReversedRangesGiveTheirMinimum) {
  struct Case {
    int min, maxExclusive;
  };
  for (const Case c : {Case{4, 4}, Case{5, 1}}) {
    EXPECT_EQ(Random::RangeInt(c.min, c.maxExclusive), c.min) << c.min << ".." << c.maxExclusive;
  }
  EXPECT_EQ(Random::Range(1.5f, 1.5f), 1.5f);
  EXPECT_EQ(Random::Range(2.0f, -1.0f), 2.0f);
}

TEST(RandomTest, WholeIntRangeDoesNotOverflow) {
  Random::SetSeed(3);
  for (int i = 0; i < 100; ++i) {
    const int value = Random::RangeInt(INT32_MIN, INT32_MAX);
    ASSERT_LT(value, INT32_MAX);
  }
}

}  // namespace
}  // namespace platform
