// The kinds of advertisement the client counts.
#pragma once

#include <cstdint>
#include <string>

namespace ZintarUtils::Models {

enum class AdFormat : std::int32_t {
  None = 0,
  Banner = 1,
  Interstitial = 2,
  RewardedVideo = 3,
  Native = 4,
};

// The value's name ("Banner"), or its decimal number when it has none.
std::string AdFormatName(AdFormat format);

}  // namespace ZintarUtils::Models
