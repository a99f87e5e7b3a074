#include "platform/core/Random.h"

#include <cmath>
#include <mutex>
#include <random>

namespace platform {
namespace {

struct Source {
  std::mutex mutex;
  std::mt19937 engine{std::random_device{}()};
};

Source& TheSource() {
  static Source source;
  return source;
}

}  // namespace

void Random::SetSeed(uint32_t seed) {
  Source& source = TheSource();
  std::lock_guard lock(source.mutex);
  source.engine.seed(seed);
}

void Random::SeedFromSystem() {
  SetSeed(std::random_device{}());
}

uint32_t Random::Next() {
  Source& source = TheSource();
  std::lock_guard lock(source.mutex);
  return static_cast<uint32_t>(source.engine());
}

float Random::Range(float min, float max) {
  if (!(max > min)) return min;
  // 24 bits fill a float's mantissa exactly, so the fraction is below 1.
  const float fraction = static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f);
  const float value = min + (max - min) * fraction;
  // Rounding can land on max for wide ranges; keep the upper end open.
  return value < max ? value : std::nextafter(max, min);
}

int Random::RangeInt(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
  // Scales the 32-bit number onto the span without the modulo's bias towards small values.
  const uint64_t offset = (static_cast<uint64_t>(Next()) * span) >> 32;
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(offset));
}

}  // namespace platform
