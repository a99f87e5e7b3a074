/*
 * Reports purchases, attribution, push token, A/B group and advertising id to the server. Public
 * calls and events start or queue a named coroutine that checks its preconditions, posts a form
 * with the player id and acts on the answer. Attribution, push token and advertising id mark
 * success in VelGmConfig and retry after a failure; payment and A/B results go to a callback and
 * are not retried. Ad events pass straight to the session reporter owned here. Delayed calls are
 * tied to _alive, because this object may be gone when they run.
 */
#include "gm/reporting/VelGmReporting.h"

#include <utility>

#include "DecimalText.h"
#include "Guarded.h"
#include "VelGmSessionReporting.h"
#include "gm/core/VelGm.h"
#include "gm/core/VelGmConfig.h"
#include "gm/core/VelGmControllerBase.h"
#include "gm/core/VelGmHelper.h"
#include "gm/core/VelGmIDFAController.h"
#include "gm/routines/CoroutineController.h"
#include "gm/state/ClientStateOrder.h"
#include "platform/net/HttpClient.h"
#include "platform/state/ProcessState.h"

namespace ZintarGM {
namespace {

using ZintarCoroutine::CoroutineController;
using ZintarUtils::JsonObject;
using ZintarUtils::JsonValue;

constexpr const char* kOwner = "VelGmReporting";
constexpr const char* kNotInitialized = "Zintar GM is NOT initialized yet!";

// One process-wide object, created on first use together with a state hook that empties it. The
// hook calls this function again, so it may run only after the initializer has returned.
JsonObject& AttributionParameters() {
  static JsonObject parameters = [] {
    platform::ProcessState::Register(
        {"gm.reporting", kReportingStateOrder, [] { AttributionParameters().Clear(); }, nullptr});
    return JsonObject();
  }();
  return parameters;
}

const char* TrueFalse(bool value) {
  return value ? "True" : "False";
}

std::string FailureText(const platform::HttpRequest& request) {
  return "\nresponseCode: " + std::to_string(request.Status()) + "\nerror: " + request.Error() +
         "\ntext: " + request.Body();
}

platform::HttpForm PlayerForm() {
  platform::HttpForm form = VelGm::CreateRequest();
  form.Add("playerId", std::to_string(VelGm::PlayerId()));
  return form;
}

platform::HttpRequestOptions TimedOptions(double seconds) {
  platform::HttpRequestOptions options;
  options.timeoutSeconds = seconds;
  return options;
}

// A 200 answer whose body passes the server-result rule; `answer` holds what parsed.
bool Accepted(const platform::HttpRequest& request, JsonValue& answer) {
  // A status other than 200 ends the test at once, and answer then stays as the caller made it.
  return request.Status() == 200 && VelGmHelper::GetServerResult(request.Body(), answer);
}

}  // namespace

const JsonObject& VelGmReporting::AppsFlyerAttributionParameters() {
  return AttributionParameters();
}

VelGmReporting::VelGmReporting() {
  // Called for its side effect: the clearing hook is registered now, even if no attribution answer
  // ever comes.
  AttributionParameters();
  _advertisingIdSubscription =
      VelGmConfig::AdvertisingIdReceived.SubscribeScoped([this] { OnAdvertisingIdReceived(); });
  // A status that is already decided needs no listener; only an open one can still bring the
  // change that OnAuthorizationStatusChanged waits for.
  if (VelGmIDFAController::IDFAAuthorizationStatus == Models::IDFAAuthorizationStatus::NotDetermined) {
    _authorizationSubscription = VelGmIDFAController::AuthorizationStatusChanged.SubscribeScoped(
        [this](Models::IDFAAuthorizationStatus status) { OnAuthorizationStatusChanged(status); });
  }
  _velGmSessionReporting = std::make_unique<VelGmSessionReporting>();
}

VelGmReporting::~VelGmReporting() = default;

bool VelGmReporting::IsPaymentInProgress() const {
  // The name must equal the two parts given to Named in PaymentRoutine, joined without a
  // separator. The flag stays set after the first payment, so from then on the coroutine's state
  // decides the answer.
  return _paymentStarted && CoroutineController::IsCoroutineRunning(std::string(kOwner) + "PaymentRoutine");
}

// --- ads ---

void VelGmReporting::SaveAdWatched(const Models::UpdateSession::ImpressionData& impressionData) {
  _velGmSessionReporting->SaveAdWatched(impressionData);
}

void VelGmReporting::SaveAdWatched(ZintarUtils::Models::AdFormat adFormat) {
  _velGmSessionReporting->SaveAdWatched(adFormat);
}

void VelGmReporting::UpdateEstimatedAdRevenue(double revenue, ZintarUtils::Models::AdFormat adFormat) {
  _velGmSessionReporting->UpdateEstimatedAdRevenue(revenue, adFormat);
}

// --- payment ---

void VelGmReporting::Payment(bool isSubscription, std::string receipt, bool userInitiated,
                             std::optional<double> price, std::optional<std::string> currency,
                             PaymentCallback callback) {
  // Everything is captured by value, because the body may run long after this call has returned.
  // The empty-receipt failure is reported from inside it as well, so the callback does not run
  // before initialization.
  VelGm::DoAfterInitialized(std::function<void()>(
      Guarded(_alive, [this, isSubscription, receipt = std::move(receipt), userInitiated, price,
                       currency = std::move(currency), callback = std::move(callback)] {
        if (receipt.empty()) {
          Log.Error("Receipt is EMPTY!");
          if (callback) callback(false, nullptr);
          return;
        }
        Log.Debug("Payment is started");
        _paymentStarted = true;
        CoroutineController::StartCoroutine(
            PaymentRoutine(isSubscription, receipt, userInitiated, price, currency, callback));
      })));
}

platform::Routine VelGmReporting::PaymentRoutine(bool isSubscription, std::string receipt, bool userInitiated,
                                                 std::optional<double> price,
                                                 std::optional<std::string> currency,
                                                 PaymentCallback callback) {
  return PaymentBody(isSubscription, std::move(receipt), userInitiated, price, std::move(currency),
                     std::move(callback))
      .Named(kOwner, "PaymentRoutine");
}

// The callback gets false with null for a status other than 200; otherwise it gets the verdict of
// the server-result rule and the parsed object, which is null if the body held no JSON object.
// That object is a local of this coroutine, so the callback must copy whatever it wants to keep.
platform::Routine VelGmReporting::PaymentBody(bool isSubscription, std::string receipt, bool userInitiated,
                                              std::optional<double> price,
                                              std::optional<std::string> currency, PaymentCallback callback) {
  const std::string priceText = price ? DecimalText(*price) : std::string();
  const bool hasCurrency = currency && !currency->empty();
  Log.Debug(std::string("Payment:\nIsSubscription: ") + TrueFalse(isSubscription) + "\nPrice: " + priceText +
            "\nCurrency: " + (hasCurrency ? *currency : std::string()) +
            "\nIsNewPayment: " + TrueFalse(userInitiated) + "\nReceipt: " + receipt);
  platform::HttpForm form = PlayerForm();
  form.Add("isSubscription", isSubscription ? "1" : "0");
  form.Add("receipt", receipt);
  // An absent price is left out of the form, while a price of 0 is sent, since the test is on the
  // optional and not on its value. An empty currency counts as absent.
  if (price) form.Add("price", priceText);
  if (hasCurrency) form.Add("currency", *currency);
  form.Add("userInitiated", userInitiated ? "1" : "0");
  auto request = platform::HttpClient::PostForm(VelGm::EndpointUrl("payment"), form);
  Log.Debug("Sending PAYMENT request");
  co_await request;

  if (request->Status() != 200) {
    Log.Error("Payment REJECTED! responseCode: " + std::to_string(request->Status()) +
              " errorCode: " + request->Body());
    if (callback) callback(false, nullptr);
    co_return;
  }
  JsonValue answer;
  const bool accepted = VelGmHelper::GetServerResult(request->Body(), answer);
  const JsonObject* parsed = answer.IsObject() ? &answer.AsObject() : nullptr;
  if (callback) callback(accepted, parsed);
  if (accepted) Log.Info("Payment APPROVED!");
}

// --- attribution ---

void VelGmReporting::UpdatePlayerAttribution() {
  CoroutineController::StartCoroutine(UpdatePlayerAdjustAttributionRoutine());
}

platform::Routine VelGmReporting::UpdatePlayerAdjustAttributionRoutine() {
  return AttributionBody().Named(kOwner, "UpdatePlayerAdjustAttributionRoutine");
}

// A call before initialization is dropped, not queued, so it has to be made again later.
// Conversion data must be present, and the stored flag makes the update a one-time event: after a
// success, later calls end before any request is built.
platform::Routine VelGmReporting::AttributionBody() {
  if (!VelGm::IsInitialized()) {
    Log.Error(kNotInitialized, "UpdatePlayerAdjustAttributionRoutine");
    co_return;
  }
  const std::string conversionData = VelGmConfig::ConversionData().value_or("");
  if (conversionData.empty()) {
    Log.Error("Conversion Data is EMPTY!");
    co_return;
  }
  if (VelGmConfig::IsAttributionUpdated()) {
    Log.Error("Player Attribution data is ALREADY updated!");
    co_return;
  }
  platform::HttpForm form = PlayerForm();
  form.Add("conversionData", conversionData);
  auto request = platform::HttpClient::PostForm(VelGm::EndpointUrl("updatePlayerAppsFlyerAttributes"), form,
                                                TimedOptions(kRequestTimeoutSeconds));
  Log.Debug("Sending UpdatePlayerAppsFlyerAttributes request");
  co_await request;

  JsonValue answer;
  if (!Accepted(*request, answer)) {
    Log.Error("UpdatePlayerAppsFlyerAttribution FAILED!" + FailureText(*request));
    // The retry enters through the public method, so all the checks above run again before the
    // next request.
    CoroutineController::DoAfterGivenTime(static_cast<float>(_retryInterval),
                                          Guarded(_alive, [this] { UpdatePlayerAttribution(); }));
    co_return;
  }
  // Replaces the earlier members as a whole. The object itself stays the same, so a reference
  // obtained from AppsFlyerAttributionParameters shows the new content.
  AttributionParameters() = answer.AsObject();
  // The referral texts are stored before the flag that stops any resend.
  const struct {
    const char* member;
    void (*store)(std::string_view);
  } refs[] = {{"refSource", &VelGmConfig::SetRefSource},
              {"refCampaign", &VelGmConfig::SetRefCampaign},
              {"refAdGroup", &VelGmConfig::SetRefAdGroup},
              {"refCreative", &VelGmConfig::SetRefCreative}};
  for (const auto& ref : refs) {
    const JsonValue* value = answer.Find(ref.member);
    // A missing or null member leaves the value stored earlier in place.
    if (value == nullptr || value->IsNull()) continue;
    // Only texts are referral values; a number is kept in its text form, anything else is skipped.
    if (value->IsString() || value->IsNumber()) ref.store(value->TextForm());
  }
  VelGmConfig::SetIsAttributionUpdated(true);
  Log.Debug(
      "Player Attribution data is updated successfully:\nRefSource:" + VelGmConfig::RefSource().value_or("") +
      "\nRefCampaign:" + VelGmConfig::RefCampaign().value_or("") + "\nRefAdGroup:" +
      VelGmConfig::RefAdGroup().value_or("") + "\nRefCreative:" + VelGmConfig::RefCreative().value_or(""));
}

// --- push token ---

void VelGmReporting::UpdatePushToken(std::string pushToken, std::string oneSignalId) {
  Log.Debug("Token: " + pushToken + ", OneSignalId: " + oneSignalId, "UpdatePushToken");
  // A token may arrive before initialization, but the form needs the player id, so the coroutine
  // is started only once the client is ready.
  VelGm::DoAfterInitialized(std::function<void()>(
      Guarded(_alive, [this, pushToken = std::move(pushToken), oneSignalId = std::move(oneSignalId)] {
        CoroutineController::StartCoroutine(UpdatePushTokenRoutine(pushToken, oneSignalId));
      })));
}

platform::Routine VelGmReporting::UpdatePushTokenRoutine(std::string pushToken, std::string oneSignalId) {
  return PushTokenBody(std::move(pushToken), std::move(oneSignalId)).Named(kOwner, "UpdatePushTokenRoutine");
}

// An empty token is refused, and once the sent flag is set the call ends without a request. The
// flag check also stops a queued call or retry that comes up after another request has already
// succeeded.
platform::Routine VelGmReporting::PushTokenBody(std::string pushToken, std::string oneSignalId) {
  if (pushToken.empty()) {
    Log.Error("Push token can NOT be empty");
    co_return;
  }
  if (VelGmConfig::IsPushTokenSent()) {
    Log.Error("PushToken is ALREADY updated!", "UpdatePushTokenRoutine");
    co_return;
  }
  platform::HttpForm form = PlayerForm();
  form.Add("pushToken", pushToken);
  auto request = platform::HttpClient::PostForm(VelGm::EndpointUrl("updatePlayerPushAttributes"), form,
                                                TimedOptions(kRequestTimeoutSeconds));
  Log.Debug("Token: " + pushToken, "UpdatePushTokenRoutine");
  co_await request;

  JsonValue answer;
  if (!Accepted(*request, answer)) {
    Log.Error("Push Attributes Update FAILED!" + FailureText(*request));
    // The lambda holds its own copies of the strings, since this coroutine ends here and its
    // parameters go with it. Going back through UpdatePushToken repeats the checks, and tries are
    // not limited in number.
    CoroutineController::DoAfterGivenTime(
        static_cast<float>(_retryInterval),
        Guarded(_alive, [this, pushToken, oneSignalId] { UpdatePushToken(pushToken, oneSignalId); }));
    co_return;
  }
  Log.Debug("Push Token is updated successfully");
  // The token goes in before the flag: if the process ends in between, the flag is still unset and
  // the token is sent again.
  VelGmConfig::SetPushToken(pushToken);
  VelGmConfig::SetIsPushTokenSent(true);
}

// --- A/B test ---

void VelGmReporting::UpdateAbTestAttributes(std::int32_t abTestId, std::int32_t abTestGroup,
                                            AbTestCallback callback) {
  CoroutineController::StartCoroutine(
      UpdateAbTestAttributesCoroutine(abTestId, abTestGroup, std::move(callback)));
}

platform::Routine VelGmReporting::UpdateAbTestAttributesCoroutine(std::int32_t abTestId,
                                                                  std::int32_t abTestGroup,
                                                                  AbTestCallback callback) {
  return AbTestBody(abTestId, abTestGroup, std::move(callback))
      .Named(kOwner, "UpdateAbTestAttributesCoroutine");
}

// Success is judged by the status alone, without reading the body. The callback runs after the
// request has finished, so a call made before initialization ends with a log line only. Nothing is
// retried here; a caller that gets false decides what to do.
platform::Routine VelGmReporting::AbTestBody(std::int32_t abTestId, std::int32_t abTestGroup,
                                             AbTestCallback callback) {
  if (!VelGm::IsInitialized()) {
    Log.Error(kNotInitialized, "UpdateAbTestAttributesCoroutine");
    co_return;
  }
  platform::HttpForm form = PlayerForm();
  form.Add("abTestId", std::to_string(abTestId));
  form.Add("abTestGroup", std::to_string(abTestGroup));
  auto request = platform::HttpClient::PostForm(VelGm::VelGmTrackerUrl + "/updatePlayerAbTestAttributes",
                                                form, TimedOptions(kRequestTimeoutSeconds));
  Log.Debug("Sending updatePlayerAbTestAttributes request");
  co_await request;

  const bool success = request->Status() == 200;
  if (success) {
    Log.Debug("AB Test Attributes is updated successfully");
  } else {
    Log.Error("AB Test update FAILED!");
  }
  if (callback) callback(success);
}

// --- advertising id ---

void VelGmReporting::OnAdvertisingIdReceived() {
  // Whether this is the first session is known from the configuration, so the question waits for
  // initialization. A null configuration is treated like a later session, and nothing is sent.
  VelGmControllerBase::DoAfterInitialized(Guarded(_alive, [this] {
    if (VelGm::Config() && VelGm::Config()->IsFirstSession()) {
      UpdatePlayerAdvertisingId(false);
    } else {
      Log.Debug("Not First Session, Skip Advertiser Id Update");
    }
  }));
}

void VelGmReporting::OnAuthorizationStatusChanged(Models::IDFAAuthorizationStatus status) {
  // Reacts once.
  _authorizationSubscription.Release();
  if (status == Models::IDFAAuthorizationStatus::Authorized) UpdatePlayerAdvertisingId(true);
}

void VelGmReporting::UpdatePlayerAdvertisingId(bool skipAdvertisingIdUpdated) {
  CoroutineController::StartCoroutine(ReportAdvertisingIdCoroutine(skipAdvertisingIdUpdated));
}

platform::Routine VelGmReporting::ReportAdvertisingIdCoroutine(bool skipAdvertisingIdUpdated) {
  return AdvertisingIdBody(skipAdvertisingIdUpdated).Named(kOwner, "ReportAdvertisingIdCoroutine");
}

// The argument decides whether the already-sent flag counts. An id sent in the first session sets
// that flag, so a later call with false stops there, while the call with true after an
// authorization sends the id once more.
platform::Routine VelGmReporting::AdvertisingIdBody(bool skipAdvertisingIdUpdated) {
  const std::string advertisingId = VelGmConfig::AdvertisingId().value_or("");
  if (advertisingId.empty() || advertisingId == kLimitedAdvertisingId) co_return;
  if (!VelGm::IsInitialized()) {
    Log.Error(kNotInitialized, "ReportAdvertisingIdCoroutine");
    // Unlike the attribution update, an early call queues itself and comes back with the same
    // argument.
    VelGm::DoAfterInitialized(std::function<void()>(Guarded(
        _alive, [this, skipAdvertisingIdUpdated] { UpdatePlayerAdvertisingId(skipAdvertisingIdUpdated); })));
    co_return;
  }
  if (!skipAdvertisingIdUpdated && VelGmConfig::IsAdvertisingIdUpdated()) {
    Log.Info("Advertising Id is ALREADY Sent!");
    co_return;
  }
  platform::HttpForm form = PlayerForm();
  form.Add("advertiserId", advertisingId);
  auto request = platform::HttpClient::PostForm(VelGm::VelGmTrackerUrl + "/updatePlayerAdvertiserId", form,
                                                TimedOptions(kRequestTimeoutSeconds));
  Log.Debug("Sending updatePlayerAdvertiserId request");
  co_await request;

  if (request->Status() == 200) {
    Log.Debug("Player Advertising Id is updated successfully");
    VelGmConfig::SetIsAdvertisingIdUpdated(true);
    co_return;
  }
  Log.Error("Player Advertising Id could NOT be updated! Retrying...");
  // The argument travels with the retry: if true turned into false here, a flag set by an earlier
  // send would end the retry at the check above.
  CoroutineController::DoAfterGivenTime(static_cast<float>(_retryInterval),
                                        Guarded(_alive, [this, skipAdvertisingIdUpdated] {
                                          UpdatePlayerAdvertisingId(skipAdvertisingIdUpdated);
                                        }));
}

}  // namespace ZintarGM
