// The reporting facade of the client: one-off player facts sent to the tracker (store payments, the
// attribution data, the push-notification token, A/B test membership, the advertising id), and the
// ad-watch and ad-revenue operations of the session reporter.
//
// Each fact has its own guard and retry rule:
//   payment        after initialization; no retry, the outcome goes to the callback;
//   attribution    once ("gmIsAttributionUpdated"); retried every 10 s until accepted;
//   push token     once ("gmIsPushTokenSent"), after initialization; retried every 10 s;
//   A/B test       every call; no retry, the callback gets whether the status was 200;
//   advertising id on the first session, and again once tracking is authorized; waits for
//                  initialization, retried every 10 s until the status is 200.
// Each kind runs at most once at a time (its routine's kind is its key); retries are unkeyed.
//
// One instance, made first by the facade's constructor. Frame-loop thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gm/core/IDFAAuthorizationStatus.h"
#include "gm/log/VelLog.h"
#include "gm/reporting/AdFormat.h"
#include "gm/reporting/ImpressionData.h"
#include "gm/utils/JsonValue.h"
#include "platform/core/Event.h"
#include "platform/routine/Routine.h"

namespace ZintarGM {

class VelGmSessionReporting;

class VelGmReporting {
 public:
  // (accepted, the parsed answer or null when there is none)
  using PaymentCallback = std::function<void(bool success, const ZintarUtils::JsonObject* answer)>;
  using AbTestCallback = std::function<void(bool success)>;

  static constexpr int _retryInterval = 10;
  static constexpr double kRequestTimeoutSeconds = 10;
  static constexpr const char* kLimitedAdvertisingId = "00000000-0000-0000-0000-000000000000";

  // The parsed answer of the last accepted attribution request.
  static const ZintarUtils::JsonObject& AppsFlyerAttributionParameters();

  VelGmReporting();
  ~VelGmReporting();
  VelGmReporting(const VelGmReporting&) = delete;
  VelGmReporting& operator=(const VelGmReporting&) = delete;

  // True while a payment routine runs.
  bool IsPaymentInProgress() const;

  void SaveAdWatched(const Models::UpdateSession::ImpressionData& impressionData);
  void SaveAdWatched(ZintarUtils::Models::AdFormat adFormat);
  void UpdateEstimatedAdRevenue(double revenue, ZintarUtils::Models::AdFormat adFormat);

  // `price` is sent as invariant decimal text when given, `currency` when given and not empty.
  void Payment(bool isSubscription, std::string receipt, bool userInitiated, std::optional<double> price = {},
               std::optional<std::string> currency = {}, PaymentCallback callback = {});
  // Sends the stored conversion data, once.
  void UpdatePlayerAttribution();
  // Sends the push-notification token, once; the OneSignal id is only logged.
  void UpdatePushToken(std::string pushToken, std::string oneSignalId);
  void UpdateAbTestAttributes(std::int32_t abTestId, std::int32_t abTestGroup, AbTestCallback callback = {});

  VelGmSessionReporting& SessionReporting() { return *_velGmSessionReporting; }

  ZintarLog::VelLog Log{"VelGm", ZintarLog::DebugLevels::Debug};

 private:
  void OnAdvertisingIdReceived();
  void OnAuthorizationStatusChanged(Models::IDFAAuthorizationStatus status);
  void UpdatePlayerAdvertisingId(bool skipAdvertisingIdUpdated);

  platform::Routine PaymentRoutine(bool isSubscription, std::string receipt, bool userInitiated,
                                   std::optional<double> price, std::optional<std::string> currency,
                                   PaymentCallback callback);
  platform::Routine PaymentBody(bool isSubscription, std::string receipt, bool userInitiated,
                                std::optional<double> price, std::optional<std::string> currency,
                                PaymentCallback callback);
  platform::Routine UpdatePlayerAdjustAttributionRoutine();
  platform::Routine AttributionBody();
  platform::Routine UpdatePushTokenRoutine(std::string pushToken, std::string oneSignalId);
  platform::Routine PushTokenBody(std::string pushToken, std::string oneSignalId);
  platform::Routine UpdateAbTestAttributesCoroutine(std::int32_t abTestId, std::int32_t abTestGroup,
                                                    AbTestCallback callback);
  platform::Routine AbTestBody(std::int32_t abTestId, std::int32_t abTestGroup, AbTestCallback callback);
  platform::Routine ReportAdvertisingIdCoroutine(bool skipAdvertisingIdUpdated);
  platform::Routine AdvertisingIdBody(bool skipAdvertisingIdUpdated);

  std::shared_ptr<int> _alive = std::make_shared<int>(0);
  bool _paymentStarted = false;
  std::unique_ptr<VelGmSessionReporting> _velGmSessionReporting;
  platform::Subscription _advertisingIdSubscription;
  platform::Subscription _authorizationSubscription;
};

}  // namespace ZintarGM
