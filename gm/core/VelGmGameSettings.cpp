/*
 * Builds the game settings from local values, merges another set into them and fills them from
 * JSON text. In a merge, an absent text or a zero minimum version keeps the present value, while
 * the copied booleans are taken over as they are.
 */
#include "gm/core/VelGmGameSettings.h"

#include <cmath>
#include <limits>

#include "platform/serial/JsonRecord.h"

namespace ZintarGM {
namespace {

// A source that is present but empty still replaces the target; only nullopt keeps it.
void CopyText(std::optional<std::string>& target, const std::optional<std::string>& source) {
  if (source) target = source;
}

}  // namespace

VelGmGameSettings::VelGmGameSettings(std::string appStoreId, bool legacyMarketingEnabled,
                                     bool subscriptionEnabled, bool persistentProgressEnabled)
    : appStoreId(std::move(appStoreId)),
      subscriptionEnabled(subscriptionEnabled),
      legacyMarketingEnabled(legacyMarketingEnabled),
      PersistentProgressEnabled(persistentProgressEnabled) {}

// PersistentProgressEnabled is not part of the merge and stays as it was.
void VelGmGameSettings::CopyFrom(const VelGmGameSettings& other) {
  CopyText(adjustFirstOpenEvent, other.adjustFirstOpenEvent);
  CopyText(adjustFirstLevelCompletedEvent, other.adjustFirstLevelCompletedEvent);
  CopyText(adjustInterstitialAttemptEvent, other.adjustInterstitialAttemptEvent);
  CopyText(adjustInterstitialShowEvent, other.adjustInterstitialShowEvent);
  CopyText(adjustRewardedShowEvent, other.adjustRewardedShowEvent);
  CopyText(adjustPaymentInitEvent, other.adjustPaymentInitEvent);
  CopyText(adjustGiftEvent, other.adjustGiftEvent);
  CopyText(appStoreId, other.appStoreId);
  // Zero stands for no minimum given: 1.2 replaces the present value, 0 leaves it.
  if (std::fabs(other.minClientVersion) > std::numeric_limits<float>::denorm_min())
    minClientVersion = other.minClientVersion;
  // A plain bool has no unset state, so a false in other switches the feature off here.
  trackProgress = other.trackProgress;
  pushEnabled = other.pushEnabled;
  liveTuneEnabled = other.liveTuneEnabled;
  subscriptionEnabled = other.subscriptionEnabled;
  leaderboardEnabled = other.leaderboardEnabled;
  legacyMarketingEnabled = other.legacyMarketingEnabled;
}

bool VelGmGameSettings::FromJson(std::string_view text, VelGmGameSettings& settings) {
  // With exceptions turned off, malformed text yields a discarded value, which fails the object
  // test just as an array or a number does, and settings stays untouched.
  platform::OrderedJson json = platform::OrderedJson::parse(text.begin(), text.end(), nullptr, false);
  if (!json.is_object()) return false;
  // A member of the wrong kind is logged by the serializer and skipped; the rest still counts.
  platform::FromJsonTree(json, settings);
  return true;
}

}  // namespace ZintarGM
