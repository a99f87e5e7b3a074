// The attribution bridge: connects the game to the attribution service through the platform's
// attribution SDK. It starts the SDK with the device identity, receives the install's conversion
// data, keeps a filtered copy of it (first launch only) for the tracker and asks the reporting facade
// to forward it, tells listeners whether the install came through a campaign link, and sends the
// game's in-app events: the first session, the levels reached and the tracking-authorization prompt.
//
// One per process (the single-instance component), kept across scene loads. The SDK's callbacks
// and every operation run on the frame-loop thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gm/core/IDFAAuthorizationStatus.h"
#include "gm/log/VelLog.h"
#include "gm/utils/SingletonBehaviour.h"
#include "platform/attribution/AttributionReceiver.h"
#include "platform/attribution/AttributionSdk.h"
#include "platform/core/Event.h"
#include "platform/core/FieldBinder.h"

namespace ZintarGMAppsFlyer {

class VelGMAppsFlyerController final : public ZintarUtils::SingletonBehaviour<VelGMAppsFlyerController>,
                                       public platform::AttributionReceiver {
 public:
  // Settings of the links that open the app (nothing here reads them).
  struct AppsFlyerUniversalLinkingConfig {
    static constexpr const char* kLinkDomainSuffix = ".links.attribution.invalid";
    std::string SubDomain;
    bool isTargetingAndroid = false;
    std::string PathPrefix;
    std::string Domain() const { return SubDomain + kLinkDomainSuffix; }
  };

  // The developer key's default: the sample key of the development service. A real game sets its
  // own in the scene.
  static constexpr const char* kDefaultDevToken = "Hq3VtNz8LwPk2GsDx6RjaE";
  static constexpr const char* kLevelReachedEventFormat = "level_reached_{0}";

  static inline ZintarLog::VelLog Log{"VelGMAppsFlyerController", ZintarLog::DebugLevels::Debug};

  // Whether the attribution status received was non-empty.
  platform::Event<bool> DeeplinkCheckCompleted;

  bool IsDeeplinkCheckCompleted() const { return _isDeeplinkCheckCompleted; }
  // Setting true also tells DeeplinkCheckCompleted.
  void SetIsDeeplinkCheckCompleted(bool completed);
  // The status differs from "Organic" (an empty or missing one counts as a campaign).
  bool IsDeeplinkSession() const;

  void Report(const std::string& eventName, const platform::AttributionEventValues& eventValues = {});
  void SendLevelReachedEvent(int levelReached);

  void ReportAuthorizationEvent(const std::string& decision);
  void OnAuthorizationStatusChanged(ZintarGM::Models::IDFAAuthorizationStatus status);
  void OnIDFANativeUiAuthorizationInitiated(bool atStart, bool isInitial, int count);

  // The SDK's receiver.
  void onConversionDataSuccess(const std::string& conversionData) override;
  void onConversionDataFail(const std::string& error) override;
  void onAppOpenAttribution(const std::string& attributionData) override;
  void onAppOpenAttributionFailure(const std::string& error) override;

  const std::vector<std::string>& ExcludedFieldList() const { return _excludedFieldList; }
  const std::optional<std::string>& AfStatus() const { return _afStatus; }

  // The scene field "DevToken".
  static void DescribeFields(platform::FieldBinder<VelGMAppsFlyerController>& fields);
  // Registers the component type with the scene loader.
  static void RegisterType();

  std::string DevToken = kDefaultDevToken;
  AppsFlyerUniversalLinkingConfig UniversalLinking;

 protected:
  void OnAwake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void SetAttribution(const std::string& afStatus);
  void SendFirstSessionReport();

  std::vector<std::string> _excludedFieldList = {
      "click_time",     "is_branded_link",   "ts",
      "agency",         "http_referrer",     "af_cpi",
      "cost_cents_USD", "is_universal_link", "install_time",
      "iscache",        "af_click_lookback", "af_r",
      "clickid",        "is_first_launch",   "redirect_response_data",
      "orig_cost",      "match_type",        "retargeting_conversion_type",
      "af_message"};
  bool _isDeeplinkCheckCompleted = false;
  std::optional<std::string> _afStatus;  // none before any conversion data

  platform::Subscription _authorizationStatusSubscription;
  platform::Subscription _nativeUiSubscription;

  static inline bool _isAuthorizationInitiatedAtStart = false;
  static inline bool _isInitialAuthorization = false;
  static inline std::int32_t _authorizationCount = 0;
  static void EnsureResetHook();
};

}  // namespace ZintarGMAppsFlyer
