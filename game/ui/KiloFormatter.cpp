#include "game/ui/KiloFormatter.h"

#include <array>
#include <cstdint>
#include <string>

namespace {

constexpr std::uint64_t kPlainLimit = 10'000;  // below this, digits are shown in full

struct SizeStep {
  std::uint64_t below;  // first magnitude that no longer uses this step (0: no upper bound)
  std::uint64_t divisor;
  char letter;
};

constexpr std::array<SizeStep, 4> kSizeSteps{{
    {1'000'000, 1'000, 'K'},
    {1'000'000'000, 1'000'000, 'M'},
    {1'000'000'000'000, 1'000'000'000, 'B'},
    {0, 1'000'000'000'000, 'T'},
}};

std::string GroupedDigits(std::uint64_t magnitude) {
  std::string digits = std::to_string(magnitude);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<size_t>(at), ".");
  return digits;
}

// magnitude / divisor cut to tenths, without a trailing ".0". Dividing by divisor / 10 (exact for
// every divisor here) gives the tenths without the overflow of magnitude * 10.
std::string CutToTenths(std::uint64_t magnitude, std::uint64_t divisor, char letter) {
  std::uint64_t tenths = magnitude / (divisor / 10);
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text + letter;
}

// Magnitudes are unsigned 64-bit so that the smallest signed value can be negated.
std::string FormatMagnitude(std::uint64_t magnitude, size_t stepCount) {
  if (magnitude < kPlainLimit) return GroupedDigits(magnitude);
  for (size_t i = 0; i < stepCount; ++i) {
    const SizeStep& step = kSizeSteps[i];
    bool last = i + 1 == stepCount;
    if (last || magnitude < step.below) return CutToTenths(magnitude, step.divisor, step.letter);
  }
  return {};  // not reached: the last step takes every magnitude
}

std::string FormatSigned(std::int64_t num, size_t stepCount) {
  if (num >= 0) return FormatMagnitude(static_cast<std::uint64_t>(num), stepCount);
  // 0 - (num as unsigned) is the magnitude even for the smallest value.
  std::uint64_t magnitude = 0 - static_cast<std::uint64_t>(num);
  return "-" + FormatMagnitude(magnitude, stepCount);
}

}  // namespace

std::string KiloFormatter::KiloFormat(std::int32_t num) {
  return FormatSigned(num, kSizeSteps.size() - 1);
}

std::string KiloFormatter::KiloFormat(std::int64_t num) {
  return FormatSigned(num, kSizeSteps.size());
}
