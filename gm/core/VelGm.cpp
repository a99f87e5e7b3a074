/*
 * Runs the client's opening exchange with the GM server and keeps what it brings back. Initialize
 * stores the configuration and waits for a connection, a routine posts the form, and TakeAnswer
 * checks the reply before it stores the player, the settings and the clock difference. A failed
 * exchange schedules another Initialize. The results live in one FacadeState behind State(), which
 * the reset hook puts back to its start together with the static events. Code that depends on the
 * answer comes in through DoAfterInitialized.
 */
#include "gm/core/VelGm.h"

#include <chrono>
#include <optional>
#include <utility>

#include "gm/core/DateText.h"
#include "gm/core/NumberText.h"
#include "gm/core/UtcClock.h"
#include "gm/core/VelGmHelper.h"
#include "gm/core/VelGmRemoteSettings.h"
#include "gm/core/VelGmServices.h"
#include "gm/routines/CoroutineController.h"
#include "gm/state/ClientStateOrder.h"
#include "gm/utils/InternetConnectionController.h"
#include "platform/device/Device.h"
#include "platform/net/HttpClient.h"
#include "platform/state/ProcessState.h"
#include "platform/time/Time.h"

namespace ZintarGM {
namespace {

using ZintarUtils::CalendarTime;
using ZintarUtils::JsonValue;
using RemoteSettingsProvider = ::ZintarGM::RemoteSettings::VelGmRemoteSettings;

// The reset hook replaces this as a whole, so a field added here is reset as well, provided its
// initializer is the right starting value.
struct FacadeState {
  std::shared_ptr<VelGmConfig> config;
  VelGmGameSettings gameSettings;
  std::unique_ptr<RemoteSettingsProvider> remoteSettings;
  std::int64_t playerId = 0;
  InitializationStatus status = InitializationStatus::NotStarted;
  bool failedOnce = false;
  VelGm::Parameters parameters;
  CalendarTime serverTime{};
  std::chrono::milliseconds serverClientTimeDiff{0};
};

FacadeState& State() {
  static FacadeState state;
  return state;
}

// A JSON number or number text as a 32-bit integer: integers in range, whole floats in range and
// integer texts; nothing for anything else.
std::optional<std::int32_t> ToInt32(const JsonValue& value) {
  if (value.IsFloating()) {
    const double number = value.AsFloating();
    // A float must be whole: 3.0 is taken as 3, 3.5 is refused.
    if (number != static_cast<double>(static_cast<std::int64_t>(number))) return std::nullopt;
    if (number < INT32_MIN || number > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  if (!value.IsInteger() && !value.IsString()) return std::nullopt;
  // Going through text lets 7 and "7" share one path, and ParseInt32 refuses what does not fit 32
  // bits.
  return NumberText::ParseInt32(value.TextForm());
}

std::string SecondsText(std::chrono::milliseconds span) {
  // 1500 milliseconds become "1.5".
  return NumberText::Format(static_cast<double>(span.count()) / 1000.0);
}

}  // namespace

VelGm::VelGm(VelGmGameSettings gameSettings) {
  EnsureResetHook();
  State().gameSettings = std::move(gameSettings);
  // Passes the stored settings, because the parameter was moved from on the line above.
  VelGmServices::CreateAll(State().gameSettings);
}

void VelGm::Initialize(std::shared_ptr<VelGmConfig> config) {
  EnsureResetHook();
  if (IsInitialized()) {
    Log.Error("Already initialized!", "Initialize");
    return;
  }
  State().config = std::move(config);
  // Ends the attempt with the status unchanged and no retry scheduled; a later Initialize with a
  // usable configuration has to start it again.
  if (!State().config || State().config->GameId() == 0) {
    Log.Error("Please change default gameId to a valid value!");
    return;
  }
  // This only reports the wait. The call below is made either way and starts the routine once a
  // connection is there.
  if (!ZintarUtils::InternetConnectionController::HasConnection())
    SetStatus(InitializationStatus::WaitingToConnectInternet);
  ZintarUtils::InternetConnectionController::DoAfterConnectionAvailable(&VelGm::StartInitializing);
}

void VelGm::StartInitializing() {
  Log.Debug("Initialization is started");
  SetStatus(InitializationStatus::Initializing);
  // Unkeyed: registered under its kind, so a second initialize routine is refused while one runs.
  ZintarCoroutine::CoroutineController::StartCoroutine(InitializeRoutine());
}

platform::Routine VelGm::InitializeRoutine() {
  return InitializeBody().Named("VelGm", "InitializeRoutine");
}

platform::Routine VelGm::InitializeBody() {
  // Asked again because time may have passed since Initialize, waiting for the connection, and
  // another attempt may have succeeded.
  if (IsInitialized()) {
    Log.Error("Already initialized!", "InitializeRoutine");
    co_return;
  }
  // The configuration stays alive for this exchange, whatever Initialize is given meanwhile.
  const std::shared_ptr<VelGmConfig> config = State().config;
  // Only an iPhone waits for the advertising id. The wait ends when the id arrives, when the time
  // is up or when the configuration is gone, and the request is sent in each case, if need be
  // without the id.
  if (platform::Device::IsIPhone()) {
    std::weak_ptr<VelGmConfig> weak = config;
    platform::WaitUntil wait = WaitUntilWithTimeout(kAdvertisingIdWaitSeconds, [weak] {
      auto live = weak.lock();
      return !live || live->IsAdvertisingIdReceived();
    });
    co_await wait;
  }

  Log.Debug("Initialize: \nGameId:" + std::to_string(config->GameId()) +
            "\nPlatform:" + std::to_string(config->PlatformId()) + "\nDeviceId:" + config->DeviceId() +
            "\nAdvertisingId:" + config->AdvertisingId().value_or("") +
            "\nUserAge:" + std::to_string(config->UserAge()) + "\nLang:" + config->Language() +
            "\nDeviceModel:" + config->DeviceModel() + "\nDeviceOs:" + config->DeviceOs());

  // Remembers whether this request carried an id, so that TakeAnswer marks it as updated only when
  // the server was really sent one.
  bool advertiserIdAdded = false;
  const platform::HttpForm form = BuildInitializeForm(*config, advertiserIdAdded);
  Log.Debug("Sending INITIALIZATION request to server: " + VelGmTrackerUrl);

  platform::HttpRequestOptions options;
  options.chunked = false;
  options.timeoutSeconds = kInitializeTimeoutSeconds;
  // failedOnce is not cleared by a later success, only by the reset hook. Each attempt after a
  // failure therefore reports the retry status and uses the retry timeout.
  if (State().failedOnce) {
    SetStatus(InitializationStatus::RetryingToSolveConnectionProblems);
    options.timeoutSeconds = kRetryTimeoutSeconds;
  }
  std::shared_ptr<platform::HttpRequest> request =
      platform::HttpClient::PostForm(EndpointUrl("initialize"), form, options);
  co_await request;
  Log.Debug("Received initialization response.");

  JsonValue answer;
  // The order of the tests matters: the body is parsed only on status 200, and state is touched
  // only after parsing worked. Whichever test fails, the attempt ends in Fail and is repeated
  // later.
  if (request->Status() == 200 && VelGmHelper::GetServerResult(request->Body(), answer) &&
      TakeAnswer(std::move(answer.AsObject()), advertiserIdAdded)) {
    // These handlers run after the answer is stored but before the status changes, so Status()
    // does not read Initialized inside them yet.
    Initialized.Invoke(State().parameters, State().gameSettings);
    SetStatus(InitializationStatus::Initialized);
    Log.Debug("Initialization to GM server completed! PlayerId: " + std::to_string(PlayerId()),
              "InitializeRoutine");
    co_return;
  }
  Fail(request->Status(), request->Error(), request->Body());
}

platform::HttpForm VelGm::BuildInitializeForm(const VelGmConfig& config, bool& advertiserIdAdded) {
  // Starts from the fields common to requests, so the API version, key and game id are already in.
  platform::HttpForm form = CreateRequest();
  form.Add("platform", std::to_string(config.PlatformId()));
  form.Add("environment", std::to_string(config.Environment()));
  form.Add("deviceId", config.DeviceId());
  form.Add("userAge", std::to_string(config.UserAge()));
  form.Add("lang", config.Language());
  form.Add("deviceModel", config.DeviceModel());
  form.Add("deviceOs", config.DeviceOs());
  form.Add("clientVersion", NumberText::Format(config.ClientVersion()));
  const std::string advertisingId = config.AdvertisingId().value_or("");
  advertiserIdAdded = !advertisingId.empty();
  // Without an id the field is left out altogether, not sent empty.
  if (advertiserIdAdded) form.Add("advertiserId", advertisingId);
  return form;
}

bool VelGm::TakeAnswer(Parameters parameters, bool advertiserIdAdded) {
  // Everything is checked before anything is kept: a half-used answer would leave a client that is
  // initialized without its settings.
  const JsonValue* playerId = parameters.Find("playerId");
  // Stricter than the test fields below: a missing id, 0 and a number sent as text are all
  // refused.
  if (playerId == nullptr || !playerId->IsInteger() || playerId->AsInteger() == 0) {
    Log.Error("The initialize answer has no usable \"playerId\" (a non-zero integer is needed)",
              "InitializeRoutine");
    return false;
  }
  std::optional<std::int32_t> abTestId;
  std::optional<std::int32_t> abTestGroup;
  // An answer without a test id is fine. Once the id is there, the group must be usable too, and
  // 2, 2.0 and "2" all count as integers.
  if (const JsonValue* id = parameters.Find("abTestId")) {
    const JsonValue* group = parameters.Find("abTestGroup");
    abTestId = ToInt32(*id);
    abTestGroup = group ? ToInt32(*group) : std::nullopt;
    if (!abTestId || !abTestGroup) {
      Log.Error("The initialize answer's \"abTestId\" and \"abTestGroup\" are not both integers",
                "InitializeRoutine");
      return false;
    }
  }
  const JsonValue* gameSettingsText = parameters.Find(GameSettingsKey);
  VelGmGameSettings received;
  // The settings arrive as JSON inside a JSON string, hence the second parse. It fills a separate
  // object, so bad text leaves the stored settings alone.
  if (gameSettingsText == nullptr || !gameSettingsText->IsString() ||
      !VelGmGameSettings::FromJson(gameSettingsText->AsString(), received)) {
    Log.Error("The initialize answer has no \"gameSettings\" text holding a JSON object",
              "InitializeRoutine");
    return false;
  }

  FacadeState& state = State();
  state.playerId = playerId->AsInteger();
  if (abTestId) {
    state.config->AbTestId = *abTestId;
    state.config->AbTestGroup = *abTestGroup;
  }
  if (advertiserIdAdded) state.config->SetIsAdvertisingIdUpdated(true);
  state.gameSettings.CopyFrom(received);
  // The time is optional, unlike the fields above: when it is absent or unreadable, the clock
  // difference stays as it was and the initialization still succeeds.
  if (const JsonValue* serverTime = parameters.Find(ServerTimeKey)) {
    if (std::optional<std::int64_t> ms = NumberText::ParseInt64(serverTime->TextForm())) {
      SetServerTime(ZintarUtils::DateTimeExtensions::FromUnixTimestamp(*ms));
    } else {
      Log.Error("The initialize answer's \"serverTime\" is not an integer: " + serverTime->TextForm(),
                "InitializeRoutine");
    }
  }
  // Moved last, because the pointers returned by Find, serverTime among them, are read from this
  // object above.
  state.parameters = std::move(parameters);
  return true;
}

void VelGm::SetServerTime(CalendarTime serverTime) {
  FacadeState& state = State();
  state.serverTime = serverTime;
  // Client minus server: with the client at 12:00:05 and the server at 12:00:00 it is 5000 ms,
  // positive when the client is ahead.
  state.serverClientTimeDiff = UtcClock::Now() - serverTime;
  Log.Info("Server Time is set to " + DateText::GeneralDateTime(ServerTimeNow()) + " Time Difference is " +
           SecondsText(state.serverClientTimeDiff));
}

void VelGm::Fail(int httpStatus, const std::string& error, const std::string& text) {
  Log.Error("Initialization FAILED!\nresponseCode: " + std::to_string(httpStatus) + "\nerror: " + error +
            "\ntext: " + text);
  State().failedOnce = true;
  // The callback reads the configuration when the timer fires, so one stored in the meantime is
  // used. The retry is scheduled before the status turns to Failed, so handlers of that change run
  // with it already pending.
  ZintarCoroutine::CoroutineController::DoAfterGivenTime(static_cast<float>(RetryIntervalInSeconds),
                                                         [] { Initialize(State().config); });
  SetStatus(InitializationStatus::Failed);
}

InitializationStatus VelGm::Status() {
  return State().status;
}

std::int64_t VelGm::PlayerId() {
  return State().playerId;
}

const std::shared_ptr<VelGmConfig>& VelGm::Config() {
  return State().config;
}

VelGmGameSettings& VelGm::GameSettings() {
  return State().gameSettings;
}

const VelGm::Parameters& VelGm::InitializeParameters() {
  return State().parameters;
}

RemoteSettingsProvider& VelGm::RemoteSettings() {
  EnsureResetHook();
  auto& provider = State().remoteSettings;
  // Made on first use, and made anew after a reset has dropped it, so a reference must not be kept
  // across a reset.
  if (!provider) provider = std::make_unique<RemoteSettingsProvider>();
  return *provider;
}

CalendarTime VelGm::ServerTimeNow() {
  const CalendarTime now = UtcClock::Now();
  // Until the server has answered, the client's own clock is the best there is.
  if (!IsInitialized()) return now;
  // With a difference of 5000 ms, a client time of 12:01:05 gives 12:01:00.
  return now - State().serverClientTimeDiff;
}

platform::HttpForm VelGm::CreateRequest() {
  platform::HttpForm form;
  // Works before Initialize as well: without a configuration the same three fields are sent, with
  // an empty key and game id 0.
  const std::shared_ptr<VelGmConfig>& config = State().config;
  form.Add("clientApiVersion", kClientApiVersion);
  form.Add("secretKey", config ? config->SecretKey() : std::string());
  form.Add("gameId", std::to_string(config ? config->GameId() : 0));
  return form;
}

std::string VelGm::EndpointUrl(std::string_view endpoint) {
  // Adds the slash itself, so VelGmTrackerUrl is expected to end without one.
  return VelGmTrackerUrl + "/" + std::string(endpoint);
}

void VelGm::DoAfterInitialized(InitializedHandler action) {
  EnsureResetHook();
  // Late callers are served immediately, within this call, from the stored answer.
  if (IsInitialized()) {
    if (action) action(State().parameters, State().gameSettings);
    return;
  }
  // The handler needs its own id to unsubscribe, but Subscribe returns that id only after the
  // handler is built. The shared cell bridges the gap: it starts at 0 and is filled before
  // Initialized can fire.
  auto id = std::make_shared<platform::Event<const Parameters&, const VelGmGameSettings&>::HandlerId>(0);
  *id = Initialized.Subscribe(
      [id, action = std::move(action)](const Parameters& parameters, const VelGmGameSettings& settings) {
        // Leaves the event first, so a second Invoke does not run the action again.
        Initialized.Unsubscribe(*id);
        if (action) action(parameters, settings);
      });
}

void VelGm::DoAfterInitialized(std::function<void()> action) {
  // Naming InitializedHandler picks the overload above; the wrapper only drops the two arguments.
  DoAfterInitialized(
      InitializedHandler([action = std::move(action)](const Parameters&, const VelGmGameSettings&) {
        if (action) action();
      }));
}

std::string VelGm::StorePageUrl() {
  const std::string id = GameSettings().AppStoreId();
  // Every platform other than Android gets the App Store address, and both forms use the same
  // AppStoreId.
  if (platform::Device::IsAndroid()) return "https://play.google.com/store/apps/details?id=" + id;
  return "https://apps.apple.com/app/id" + id;
}

void VelGm::OpenStorePage() {
  const std::string url = StorePageUrl();
  // Opening a page is left to the host, which sets UrlOpener; until then the address is only
  // logged.
  if (!UrlOpener) {
    Log.Warning("This host cannot open web pages; the store page is " + url, "OpenStorePage");
    return;
  }
  UrlOpener(url);
}

platform::WaitUntil VelGm::WaitUntilWithTimeout(float timeoutSeconds, std::function<bool()> condition) {
  // Shared because a std::function can be copied, and all copies must count down together. Each
  // check takes off one frame's time, so the condition is meant to be asked once per frame: 2
  // seconds at 0.5 per frame end on the fourth check. An empty condition makes this a plain delay.
  auto remaining = std::make_shared<float>(timeoutSeconds);
  return platform::WaitUntil([remaining, condition = std::move(condition)] {
    *remaining -= platform::Time::DeltaTime();
    return *remaining <= 0.0f || (condition && condition());
  });
}

void VelGm::SetStatus(InitializationStatus status) {
  // Setting the same status twice raises no event. The new one is stored before the event, so
  // handlers can read it from Status().
  if (status == State().status) return;
  State().status = status;
  StatusChanged.Invoke(status);
}

void VelGm::EnsureResetHook() {
  static const bool subscribed = [] {
    // Static members lie outside FacadeState and are cleared one by one here; a new one that holds
    // state must be added to the list.
    platform::ProcessState::Register({"velgm.facade", ZintarGM::kFacadeStateOrder, [] {
                                        State() = FacadeState{};
                                        Initialized.Clear();
                                        StatusChanged.Clear();
                                        VelGmConfig::AdvertisingIdReceived.Clear();
                                        VelGmTrackerUrl.clear();
                                        SimulatePlatform = 0;
                                        UrlOpener = nullptr;
                                      }});
    return true;
  }();
  (void)subscribed;
}

}  // namespace ZintarGM
