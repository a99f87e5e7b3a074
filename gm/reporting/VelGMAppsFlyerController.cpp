/*
 * Connects the attribution SDK to the game: it sets the SDK up, receives its callbacks and sends
 * events through it. Start does the setup and subscribes to the authorization events. Conversion
 * data runs through onConversionDataSuccess into SetAttribution, which keeps the status, requests
 * a player attribution update unless one was already made, and announces that the deeplink check
 * is done. The values of the last authorization prompt are shared static state and go out with
 * each authorization event.
 */
#include "gm/reporting/VelGMAppsFlyerController.h"

#include <algorithm>
#include <cctype>

#include "gm/core/VelGm.h"
#include "gm/core/VelGmConfig.h"
#include "gm/core/VelGmControllerBase.h"
#include "gm/core/VelGmIDFAController.h"
#include "gm/reporting/VelGmReporting.h"
#include "gm/state/ClientStateOrder.h"
#include "gm/utils/DeviceUtility.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/device/Device.h"
#include "platform/prefs/Preferences.h"
#include "platform/state/ProcessState.h"

namespace ZintarGMAppsFlyer {
namespace {

using platform::AttributionData;
using platform::AttributionSdk;
using ZintarGM::Models::IDFAAuthorizationStatus;

const char* StatusName(IDFAAuthorizationStatus status) {
  switch (status) {
    case IDFAAuthorizationStatus::NotNecessary:
      return "NotNecessary";
    case IDFAAuthorizationStatus::NotDetermined:
      return "NotDetermined";
    case IDFAAuthorizationStatus::Restricted:
      return "Restricted";
    case IDFAAuthorizationStatus::Denied:
      return "Denied";
    case IDFAAuthorizationStatus::Authorized:
      return "Authorized";
  }
  // Reached for a value outside the enum, which is then reported like NotNecessary.
  return "NotNecessary";
}

const char* BoolText(bool value) {
  return value ? "True" : "False";
}

// A value's text as the service's data carries it: texts as they are, null as empty, the rest as JSON.
std::string TextOf(const AttributionData& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return value.dump();
}

// The first-launch flag: a JSON true, or the text "true" in any letter case.
bool IsTrue(const AttributionData& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (!value.is_string()) return false;
  std::string text = value.get<std::string>();
  // tolower needs a value in the unsigned char range, hence the parameter type. "TRUE" becomes
  // "true".
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text == "true";
}

std::string Format(std::string text, std::initializer_list<std::string> arguments) {
  int index = 0;
  for (const std::string& argument : arguments) {
    const std::string marker = "{" + std::to_string(index++) + "}";
    // Replaces the first occurrence of the marker; a text without it stays as it is.
    if (auto at = text.find(marker); at != std::string::npos) text.replace(at, marker.size(), argument);
  }
  return text;
}

}  // namespace

// The static local makes the registration happen once per process, however many components wake
// up. The hook clears the prompt values, which are static and would otherwise survive a state
// reset.
void VelGMAppsFlyerController::EnsureResetHook() {
  static const bool registered = [] {
    platform::ProcessState::Register({"velgm.attribution", ZintarGM::kAttributionBridgeStateOrder, [] {
                                        _isAuthorizationInitiatedAtStart = false;
                                        _isInitialAuthorization = false;
                                        _authorizationCount = 0;
                                      }});
    return true;
  }();
  (void)registered;
}

void VelGMAppsFlyerController::OnAwake() {
  EnsureResetHook();
}

void VelGMAppsFlyerController::Start() {
  GetGameObject().DontDestroyOnLoad();

  // The callbacks below can run after this component is gone, so they go through this reference
  // and check it before each call.
  platform::Ref<VelGMAppsFlyerController> self(this);
  using ZintarGM::VelGmIDFAController;
  // Status changes are followed while the decision is still open. If it has been made, or none is
  // needed, there is no subscription.
  if (VelGmIDFAController::IsAuthorizationNeeded() &&
      VelGmIDFAController::IDFAAuthorizationStatus == IDFAAuthorizationStatus::NotDetermined) {
    _authorizationStatusSubscription = VelGmIDFAController::AuthorizationStatusChanged.SubscribeScoped(
        [self](IDFAAuthorizationStatus status) {
          if (VelGMAppsFlyerController* bridge = self.Get()) bridge->OnAuthorizationStatusChanged(status);
        });
  }
  // The prompt's start is reported too, with the arguments it was started with.
  _nativeUiSubscription = VelGmIDFAController::IDFANativeUiAuthorizationInitiated.SubscribeScoped(
      [self](bool atStart, bool isInitial, int count) {
        if (VelGMAppsFlyerController* bridge = self.Get()) {
          bridge->OnIDFANativeUiAuthorizationInitiated(atStart, isInitial, count);
        }
      });

  AttributionSdk::SetDebugLog(false);
  AttributionSdk::StartAdRevenue();

  std::string deviceId = platform::Preferences::GetString(ZintarGM::VelGmConfig::kDeviceIdKey);
  if (deviceId.empty()) deviceId = ZintarUtils::DeviceUtility::GetDeviceUniqueId();
  Log.Debug("Device ID: " + deviceId, "Appsflyer Start");
  AttributionSdk::SetCustomerUserId(ZintarUtils::DeviceUtility::GetDeviceUniqueId());

  const std::string applicationId = platform::Device::PackageId();
  if (applicationId.empty()) {
    Log.Warning("Appsflyer cannot be initialized since AndroidId cannot be found in the project.");
  } else {
    if (platform::Device::IsAndroid()) AttributionSdk::SetCollectAndroidId(true);
    // Hands this component to the SDK as the receiver of its callbacks; OnDestroy has to take it
    // back.
    AttributionSdk::InitSdk(DevToken, applicationId, this);
  }
  AttributionSdk::StartSdk();

  // The first-session test reads the config, so the report waits for initialization.
  ZintarGM::VelGmControllerBase::DoAfterInitialized([self] {
    if (VelGMAppsFlyerController* bridge = self.Get()) bridge->SendFirstSessionReport();
  });
}

void VelGMAppsFlyerController::OnDestroy() {
  // The SDK was given a pointer to this component, so it must forget it before the object goes
  // away.
  AttributionSdk::ForgetReceiver(this);
  _authorizationStatusSubscription.Release();
  _nativeUiSubscription.Release();
}

void VelGMAppsFlyerController::SendFirstSessionReport() {
  const auto& config = ZintarGM::VelGm::Config();
  // A missing config counts as not being a first session.
  if (!config || !config->IsFirstSession()) return;
  Log.Debug("Sending first session report...");
  Report("FirstSession", {{"Source", ZintarGM::VelGmConfig::GetNonEmptyRefSource()}});
  Log.Debug("First session report sent!");
}

void VelGMAppsFlyerController::SetIsDeeplinkCheckCompleted(bool completed) {
  _isDeeplinkCheckCompleted = completed;
  // The event carries whether a non-empty status is known, so _afStatus has to be set before this
  // runs. Passing false updates the flag and raises nothing.
  if (completed) DeeplinkCheckCompleted.Invoke(!_afStatus.value_or("").empty());
}

bool VelGMAppsFlyerController::IsDeeplinkSession() const {
  return _afStatus.value_or("") != "Organic";
}

void VelGMAppsFlyerController::Report(const std::string& eventName,
                                      const platform::AttributionEventValues& eventValues) {
  AttributionSdk::SendEvent(eventName, eventValues);
}

void VelGMAppsFlyerController::SendLevelReachedEvent(int levelReached) {
  Log.Debug("Sending level reached event: " + std::to_string(levelReached));
  // The level goes into the event name and not into the event values.
  Report(Format(kLevelReachedEventFormat, {std::to_string(levelReached)}));
}

// Parses the SDK's data, filters it, adds the device's id, stores it on a first launch and passes
// the status on. SetAttribution is called on later launches too, and with an empty text when there
// is no af_status.
void VelGMAppsFlyerController::onConversionDataSuccess(const std::string& conversionData) {
  Log.Debug("didReceiveConversionData", conversionData);
  const std::string attributionId = AttributionSdk::GetDeviceId();
  Log.Debug("AppsFlyerId: " + attributionId);
  AttributionData data = AttributionSdk::ParseCallbackData(conversionData);
  // Read before the excluded fields are erased, so the flag still counts if its key is on that
  // list.
  const bool isFirstLaunch = data.contains("is_first_launch") && IsTrue(data["is_first_launch"]);
  for (const std::string& key : _excludedFieldList) data.erase(key);
  // Added after the erasing, so the data has an id even if that key was filtered out. An id that
  // came with the data and was kept is not replaced.
  if (!data.contains("appsFlyerId")) data["appsFlyerId"] = attributionId;
  if (isFirstLaunch) {
    Log.Debug("First Launch, writing conversion data");
    // Stored before SetAttribution can trigger the attribution update.
    ZintarGM::VelGmConfig::SetConversionData(AttributionSdk::ToJsonText(data));
  }
  SetAttribution(data.contains("af_status") ? TextOf(data["af_status"]) : std::string());
}

void VelGMAppsFlyerController::SetAttribution(const std::string& afStatus) {
  // Set first, because both IsDeeplinkSession and the completion event read it.
  _afStatus = afStatus;
  Log.Info(IsDeeplinkSession() ? "Valid Deeplink is FOUND!" : "Valid deeplink could NOT be found!");
  if (ZintarGM::VelGmConfig::IsAttributionUpdated()) {
    Log.Debug("Attribution is ALREADY updated!");
  } else {
    // The update waits for VelGm to be initialized, so it may run after the deeplink check has
    // been announced below.
    ZintarGM::VelGm::DoAfterInitialized([] {
      if (ZintarGM::VelGmReporting* reporting = ZintarGM::VelGm::Reporting())
        reporting->UpdatePlayerAttribution();
    });
  }
  SetIsDeeplinkCheckCompleted(true);
}

// Logs and does nothing else: the status keeps its value and the deeplink check is not announced
// from here.
void VelGMAppsFlyerController::onConversionDataFail(const std::string& error) {
  Log.Debug("didReceiveConversionDataWithError", error);
}

void VelGMAppsFlyerController::onAppOpenAttribution(const std::string& attributionData) {
  Log.Debug("onAppOpenAttribution", attributionData);
  (void)AttributionSdk::ParseCallbackData(attributionData);
}

void VelGMAppsFlyerController::onAppOpenAttributionFailure(const std::string& error) {
  Log.Debug("onAppOpenAttributionFailure", error);
}

// Sends one authorization event once VelGm is initialized. The decision is copied into the
// callback, while the prompt values are read when it runs, so an event that had to wait carries
// those of the latest prompt. Without a config both test values go out as 0.
void VelGMAppsFlyerController::ReportAuthorizationEvent(const std::string& decision) {
  ZintarGM::VelGm::DoAfterInitialized([decision] {
    const auto& config = ZintarGM::VelGm::Config();
    const std::string abTestId = std::to_string(config ? config->AbTestId : 0);
    const std::string abTestGroup = std::to_string(config ? config->AbTestGroup : 0);
    const std::string atStart = BoolText(_isAuthorizationInitiatedAtStart);
    const std::string isInitial = BoolText(_isInitialAuthorization);
    const std::string count = std::to_string(_authorizationCount);
    Log.Debug(
        Format("ATTNativeOverlay event Reported!\nAbTestId: {0}\nAbTestGroup: {1}\nResult: {2}\nAtStart: "
               "{3}\nIsInitial: {4}\nCount: {5}",
               {abTestId, abTestGroup, decision, atStart, isInitial, count}));
    AttributionSdk::SendEvent("ATTNativeOverlay", {{"AbTestId", abTestId},
                                                   {"AbTestGroup", abTestGroup},
                                                   {"Result", decision},
                                                   {"AtStart", atStart},
                                                   {"IsInitial", isInitial},
                                                   {"Count", count}});
  });
}

void VelGMAppsFlyerController::OnAuthorizationStatusChanged(IDFAAuthorizationStatus status) {
  Log.Debug("Report Authorization status: ", StatusName(status));
  // The new status goes out together with the values stored when the prompt was last started.
  ReportAuthorizationEvent(StatusName(status));
}

void VelGMAppsFlyerController::OnIDFANativeUiAuthorizationInitiated(bool atStart, bool isInitial, int count) {
  // The three values are stored before reporting, because ReportAuthorizationEvent reads them and
  // its callback may run at once.
  _isAuthorizationInitiatedAtStart = atStart;
  _isInitialAuthorization = isInitial;
  _authorizationCount = count;
  // "Initiated" takes the place of a status name, so the prompt's start and its outcome share one
  // event and differ in Result.
  ReportAuthorizationEvent("Initiated");
}

void VelGMAppsFlyerController::DescribeFields(platform::FieldBinder<VelGMAppsFlyerController>& fields) {
  fields.Field("DevToken", &VelGMAppsFlyerController::DevToken);
}

void VelGMAppsFlyerController::RegisterType() {
  platform::ComponentRegistry::Register<VelGMAppsFlyerController>("VelGMAppsFlyerController",
                                                                  &VelGMAppsFlyerController::DescribeFields);
}

}  // namespace ZintarGMAppsFlyer
