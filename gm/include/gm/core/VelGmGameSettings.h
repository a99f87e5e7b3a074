// The per-game switches and identifiers: local starting values from the host component, merged with
// what the tracker sends at initialization (a JSON object whose member names are the field names).
//
// Texts are optional because the merge tells a text the server left out (kept) from an empty one
// (taken); the getters read a missing text as empty.
#pragma once

#include <optional>
#include <string>

namespace ZintarGM {

class VelGmGameSettings {
 public:
  // All texts absent, switches off, no minimum version: the shape the server's JSON is read into.
  VelGmGameSettings() = default;
  // The local starting values (from the host component's settings).
  VelGmGameSettings(std::string appStoreId, bool legacyMarketingEnabled, bool subscriptionEnabled,
                    bool persistentProgressEnabled);

  // The merge rule for the server's settings: texts only when present, the minimum version only
  // when not 0, every switch always (a missing one turns off), PersistentProgressEnabled never.
  void CopyFrom(const VelGmGameSettings& other);

  // Reads the tracker's JSON text into `settings`. False when the text is not a JSON object (the
  // caller reports it); a member of the wrong kind is logged and left out, the others are read.
  static bool FromJson(std::string_view text, VelGmGameSettings& settings);

  std::string AdjustFirstOpenEventToken() const { return adjustFirstOpenEvent.value_or(""); }
  std::string AdjustFirstLevelCompletedEvent() const { return adjustFirstLevelCompletedEvent.value_or(""); }
  std::string AdjustInterstitialAttemptEvent() const { return adjustInterstitialAttemptEvent.value_or(""); }
  std::string AdjustInterstitialShowEvent() const { return adjustInterstitialShowEvent.value_or(""); }
  std::string AdjustRewardedShowEvent() const { return adjustRewardedShowEvent.value_or(""); }
  std::string AdjustPaymentInitEventToken() const { return adjustPaymentInitEvent.value_or(""); }
  std::string AdjustGiftEventToken() const { return adjustGiftEvent.value_or(""); }
  float MinClientVersion() const { return minClientVersion; }
  std::string AppStoreId() const { return appStoreId.value_or(""); }
  bool TrackProgress() const { return trackProgress; }
  bool PushEnabled() const { return pushEnabled; }
  bool LiveTuneEnabled() const { return liveTuneEnabled; }
  bool SubscriptionEnabled() const { return subscriptionEnabled; }
  bool LeaderboardEnabled() const { return leaderboardEnabled; }
  bool LegacyMarketingEnabled() const { return legacyMarketingEnabled; }

  std::optional<std::string> adjustFirstOpenEvent;
  std::optional<std::string> adjustFirstLevelCompletedEvent;
  std::optional<std::string> adjustInterstitialAttemptEvent;
  std::optional<std::string> adjustInterstitialShowEvent;
  std::optional<std::string> adjustRewardedShowEvent;
  std::optional<std::string> adjustPaymentInitEvent;
  std::optional<std::string> adjustGiftEvent;
  float minClientVersion = 0.0f;
  std::optional<std::string> appStoreId;
  bool trackProgress = false;
  bool pushEnabled = false;
  bool liveTuneEnabled = false;
  bool subscriptionEnabled = false;
  bool leaderboardEnabled = false;
  bool legacyMarketingEnabled = false;
  // Local only: keep unsent progress across restarts. Never read from or merged with the server's.
  bool PersistentProgressEnabled = false;

  // The members the tracker's JSON may carry, for the platform's object serializer.
  template <class F>
  static void Fields(F& f) {
    f("adjustFirstOpenEvent", &VelGmGameSettings::adjustFirstOpenEvent)(
        "adjustFirstLevelCompletedEvent", &VelGmGameSettings::adjustFirstLevelCompletedEvent)(
        "adjustInterstitialAttemptEvent", &VelGmGameSettings::adjustInterstitialAttemptEvent)(
        "adjustInterstitialShowEvent", &VelGmGameSettings::adjustInterstitialShowEvent)(
        "adjustRewardedShowEvent", &VelGmGameSettings::adjustRewardedShowEvent)(
        "adjustPaymentInitEvent", &VelGmGameSettings::adjustPaymentInitEvent)(
        "adjustGiftEvent", &VelGmGameSettings::adjustGiftEvent)("minClientVersion",
                                                                &VelGmGameSettings::minClientVersion)(
        "appStoreId", &VelGmGameSettings::appStoreId)("trackProgress", &VelGmGameSettings::trackProgress)(
        "pushEnabled", &VelGmGameSettings::pushEnabled)(
        "liveTuneEnabled", &VelGmGameSettings::liveTuneEnabled)("subscriptionEnabled",
                                                                &VelGmGameSettings::subscriptionEnabled)(
        "leaderboardEnabled", &VelGmGameSettings::leaderboardEnabled)(
        "legacyMarketingEnabled", &VelGmGameSettings::legacyMarketingEnabled);
  }
};

}  // namespace ZintarGM
