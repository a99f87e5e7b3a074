/*
 * Turns an ad format into its name; a value outside the named ones comes back as its decimal
 * number instead of failing.
 */
#include "gm/reporting/AdFormat.h"

namespace ZintarUtils::Models {

std::string AdFormatName(AdFormat format) {
  switch (format) {
    case AdFormat::None:
      return "None";
    case AdFormat::Banner:
      return "Banner";
    case AdFormat::Interstitial:
      return "Interstitial";
    case AdFormat::RewardedVideo:
      return "RewardedVideo";
    case AdFormat::Native:
      return "Native";
  }
  return std::to_string(static_cast<std::int32_t>(format));
}

}  // namespace ZintarUtils::Models
