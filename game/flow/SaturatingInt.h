// Arithmetic of the player record: levels and coins are stored as signed 32-bit values, so sums stop
// at the ends of that range instead of wrapping (a full wallet stays full rather than turning into a
// debt, the last level stays the last).
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace saturating {

inline std::int32_t Add(std::int32_t a, std::int32_t b) {
  constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(std::int64_t{a} + b, kLowest, kHighest));
}

inline std::int32_t Negate(std::int32_t a) {
  return a == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max() : -a;
}

}  // namespace saturating
