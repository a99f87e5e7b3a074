/*
 * Fetches conversion data and delivers in-app events over HTTP, working from one process-wide
 * state. Configure and InitSdk supply the address and identity, and StartSdk asks for the
 * conversion data and opens the way for events. SendEvent stores an event in the queue before
 * trying to send it, and one event request runs at a time. Tick, hooked into the frame, polls both
 * kinds of request, and an event leaves the queue once the server has answered "ok". Without a
 * base URL nothing is requested or queued.
 */
#include "platform/attribution/AttributionSdk.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <random>

#include "AttributionEventQueue.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/prefs/Preferences.h"
#include "platform/state/ProcessState.h"
#include "platform/state/StateOrder.h"
#include "platform/time/Time.h"

namespace platform {
namespace {

constexpr const char* kDevKeyHeader = "X-Dev-Key";
constexpr const char* kOffText =
    "Attribution is off: no attribution URL is set, so no conversion data is asked for and no event is "
    "sent";

// Everything the SDK remembers in memory, kept in one struct so that Reset can clear it with a
// single assignment.
struct SdkState {
  AttributionSettings settings;
  bool debugLog = false;
  bool adRevenue = false;
  bool collectAndroidId = false;
  std::string customerUserId;
  std::string devKey;
  std::string appId;
  // Not owned. A receiver that goes away first has to be withdrawn with ForgetReceiver.
  AttributionReceiver* receiver = nullptr;
  bool initialized = false;
  bool started = false;
  bool offLogged = false;
  // Set while an answer is awaited and null otherwise; the same holds for eventRequest, which
  // thereby also blocks a second send.
  std::shared_ptr<HttpRequest> conversionRequest;
  std::shared_ptr<HttpRequest> eventRequest;
  // Sequence number of the event being sent. The queue numbers from 1, so 0 means none.
  std::uint64_t eventInFlight = 0;
  std::string eventInFlightName;
  // No event is sent before this time; it moves forward after a failed delivery.
  double retryAt = 0.0;  // real time
  // Empty until first use, because the capacity comes from the settings and the events from the
  // preference store.
  std::optional<AttributionEventQueue> queue;
};

SdkState& State() {
  static SdkState state;
  return state;
}

void DebugLine(const std::string& text) {
  if (State().debugLog) Log::Info("Attribution: " + text);
}

// The flag lives outside SdkState, so Reset does not clear it and a later call cannot subscribe
// Tick a second time.
void EnsureFrameHook() {
  static bool hooked = false;
  if (hooked) return;
  hooked = true;
  // The frame hook stays for the process, across engine resets; a reset is a fresh process for the
  // SDK (what it stored stays in the preference store).
  Engine::BeforeRoutinesPhase().Subscribe([] { AttributionSdk::Tick(); });
  ProcessState::Register({"platform.attribution", kAttributionStateOrder, [] { AttributionSdk::Reset(); },
                          [] { AttributionSdk::Reset(); }});
}

// Use this instead of state.queue: it creates and loads the queue on first use, and again after
// Configure or Reset has discarded it.
AttributionEventQueue& Queue() {
  SdkState& state = State();
  if (!state.queue) {
    state.queue.emplace(AttributionSdk::kEventQueueKey, state.settings.maxQueuedEvents);
    state.queue->Load();
  }
  return *state.queue;
}

// Returns true when attribution is off, whether or not it logged. The notice appears once until
// the next Reset.
bool LogOffOnce() {
  SdkState& state = State();
  if (!state.settings.baseUrl.empty()) return false;
  if (!state.offLogged) {
    state.offLogged = true;
    Log::Info(kOffText);
  }
  return true;
}

HttpRequestOptions RequestOptions() {
  const SdkState& state = State();
  HttpRequestOptions options;
  options.timeoutSeconds = state.settings.timeoutSeconds;
  options.chunked = false;
  options.caFile = state.settings.caFile;
  options.headers = {{kDevKeyHeader, state.devKey}};
  return options;
}

std::string Endpoint(std::string_view name) {
  return State().settings.baseUrl + "/" + std::string(name);
}

// Why an exchange did not give a usable answer, for the log and the receiver.
std::string FailureText(const HttpRequest& request) {
  // Status 0 stands for an exchange that got no HTTP answer, so the transport's error text is
  // used. Otherwise at most 200 bytes of the body are quoted, to keep the log line short.
  if (request.Status() == 0) return request.Error().empty() ? "no answer" : request.Error();
  std::string text = "HTTP status " + std::to_string(request.Status());
  if (!request.Body().empty()) text += ": " + request.Body().substr(0, 200);
  return text;
}

void AskForConversionData() {
  SdkState& state = State();
  HttpForm form;
  form.Add("app_id", state.appId).Add("device_id", AttributionSdk::GetDeviceId());
  DebugLine("asking " + Endpoint("conversion-data") + " for the conversion data");
  state.conversionRequest = HttpClient::PostForm(Endpoint("conversion-data"), form, RequestOptions());
}

// Does nothing until the request is done, then reports one success or failure. A failure is not
// retried, since only StartSdk asks for this data.
void DeliverConversionData() {
  SdkState& state = State();
  if (!state.conversionRequest || !state.conversionRequest->IsDone()) return;
  // Moving the request out empties the state before the receiver is called, so the same answer is
  // not delivered twice. The local pointer also keeps the body alive during the callback.
  const std::shared_ptr<HttpRequest> request = std::move(state.conversionRequest);
  std::optional<std::string> failure;
  if (request->Status() != 200) {
    failure = "conversion data request failed: " + FailureText(*request);
  } else if (!nlohmann::ordered_json::parse(request->Body(), nullptr, false).is_object()) {
    failure = "conversion data request failed: the answer is not a JSON object";
  }
  if (failure) {
    Log::Warning("Attribution: " + *failure);
  } else {
    DebugLine("conversion data received");
  }
  // The outcome is logged even without a receiver, but it is not kept for one that registers
  // later.
  if (state.receiver == nullptr) return;
  if (failure) {
    state.receiver->onConversionDataFail(*failure);
  } else {
    state.receiver->onConversionDataSuccess(request->Body());
  }
}

// The user id comes from the event, so it is the one in force when the event was recorded, while
// the application and device ids are read at sending time. event_values is sent as a string
// containing JSON text, not as a nested object.
std::string EventBody(const AttributionEvent& event) {
  const SdkState& state = State();
  nlohmann::ordered_json body{{"app_id", state.appId},
                              {"device_id", AttributionSdk::GetDeviceId()},
                              {"customer_user_id", event.customerUserId},
                              {"event_name", event.eventName},
                              {"event_values", event.eventValues},
                              {"event_time", event.eventTime}};
  return body.dump();
}

// Settles the event request once it is done. Acceptance takes status 200 and a JSON object whose
// "status" is "ok"; in other cases the event stays queued, so one whose answer was lost is sent
// again.
void FinishEventDelivery() {
  SdkState& state = State();
  if (!state.eventRequest || !state.eventRequest->IsDone()) return;
  const std::shared_ptr<HttpRequest> request = std::move(state.eventRequest);
  const std::uint64_t sequence = std::exchange(state.eventInFlight, 0);
  const std::string name = std::move(state.eventInFlightName);
  bool accepted = false;
  if (request->Status() == 200) {
    const auto answer = nlohmann::ordered_json::parse(request->Body(), nullptr, false);
    accepted = answer.is_object() && answer.value("status", "") == "ok";
  }
  if (accepted) {
    // Removal goes by number, not position: if a full queue dropped this event while the request
    // was running, nothing is removed and its successor stays.
    Queue().Remove(sequence);
    DebugLine("event '" + name + "' delivered; " + std::to_string(Queue().Size()) + " still queued");
    return;
  }
  // The wait holds back all events, not just this one, so they are not sent out of order. With
  // retrySeconds at 30, a failure at real time 100 means no sending before 130.
  state.retryAt = Time::RealTime() + state.settings.retrySeconds;
  Log::Warning("Attribution: event '" + name + "' was not accepted (" +
               (request->Status() == 200 ? "answer without status ok" : FailureText(*request)) +
               "); it stays queued and is tried again in " +
               std::to_string(static_cast<int>(state.settings.retrySeconds)) + " s");
}

// Can be called at any moment, because it returns at once unless the SDK is started, initialized
// and switched on, no event request is running and the retry time has passed.
void SendNextEvent() {
  SdkState& state = State();
  if (!state.started || !state.initialized || state.settings.baseUrl.empty()) return;
  if (state.eventRequest || Time::RealTime() < state.retryAt) return;
  const AttributionEvent* next = Queue().Front();
  if (next == nullptr) return;
  // Number and name are copied because the queue may drop this event before the answer arrives.
  state.eventInFlight = next->sequence;
  state.eventInFlightName = next->eventName;
  DebugLine("sending event '" + next->eventName + "' to " + Endpoint("events"));
  state.eventRequest = HttpClient::PostJson(Endpoint("events"), EventBody(*next), RequestOptions());
}

// 128 random bits as 32 hex digits.
std::string RandomDeviceId() {
  std::random_device source;
  std::string id;
  // Each draw supplies 32 bits as eight digits, padded with zeros so that the length is fixed:
  // 0x1f becomes "0000001f". The ninth char of the buffer is for the terminator.
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(source()));
    id += part;
  }
  return id;
}

// The comparison is case-sensitive, so an upper-case scheme is refused.
bool IsHttpUrl(std::string_view url) {
  return url.starts_with("http://") || url.starts_with("https://");
}

}  // namespace

// Trailing slashes are cut because Endpoint adds its own: a base ending in "/v1//" becomes "/v1",
// and "events" is then found at "/v1/events". A URL with another scheme is cleared, which is the
// same as switching attribution off.
void AttributionSdk::Configure(AttributionSettings settings) {
  EnsureFrameHook();
  while (settings.baseUrl.ends_with('/')) settings.baseUrl.pop_back();
  if (!settings.baseUrl.empty() && !IsHttpUrl(settings.baseUrl)) {
    Log::Warning("Attribution: the URL '" + settings.baseUrl +
                 "' is neither http:// nor https://; attribution stays off");
    settings.baseUrl.clear();
  }
  SdkState& state = State();
  state.settings = std::move(settings);
  // Events are not lost with the object: the next use reloads them from the store. They keep their
  // sequence numbers, so a request already under way still finds its event.
  if (state.queue) state.queue.reset();  // takes the new capacity when next used
}

const AttributionSettings& AttributionSdk::Settings() {
  return State().settings;
}

bool AttributionSdk::IsEnabled() {
  return !State().settings.baseUrl.empty();
}

void AttributionSdk::SetDebugLog(bool on) {
  State().debugLog = on;
}

void AttributionSdk::StartAdRevenue() {
  State().adRevenue = true;
  DebugLine("ad revenue module started");
}

bool AttributionSdk::IsAdRevenueStarted() {
  return State().adRevenue;
}

// Applies to events recorded from now on; those already queued keep the id they were given.
void AttributionSdk::SetCustomerUserId(std::string customerUserId) {
  State().customerUserId = std::move(customerUserId);
}

void AttributionSdk::SetCollectAndroidId(bool collect) {
  State().collectAndroidId = collect;
}

// If either text is empty, an earlier initialization stays as it was. Call this before StartSdk: a
// later call lets queued events go out through Tick, but the conversion data is not asked for.
void AttributionSdk::InitSdk(std::string devKey, std::string appId, AttributionReceiver* receiver) {
  EnsureFrameHook();
  SdkState& state = State();
  if (devKey.empty() || appId.empty()) {
    Log::Warning(std::string("Attribution: not initialized: the ") +
                 (devKey.empty() ? "developer key" : "application identifier") + " is empty");
    return;
  }
  state.devKey = std::move(devKey);
  state.appId = std::move(appId);
  state.receiver = receiver;
  state.initialized = true;
  DebugLine("initialized for " + state.appId);
}

bool AttributionSdk::IsInitialized() {
  return State().initialized;
}

void AttributionSdk::StartSdk() {
  EnsureFrameHook();
  SdkState& state = State();
  if (state.started) return;
  // Set before the checks below, so a start while off or uninitialized still counts, and calling
  // StartSdk again does nothing until Reset.
  state.started = true;
  if (LogOffOnce()) return;
  if (!state.initialized) {
    Log::Warning("Attribution: started without initialization; nothing is exchanged");
    return;
  }
  AskForConversionData();
  SendNextEvent();
}

bool AttributionSdk::IsStarted() {
  return State().started;
}

void AttributionSdk::ForgetReceiver(const AttributionReceiver* receiver) {
  SdkState& state = State();
  // The comparison lets an old receiver withdraw without cutting off one that has since replaced
  // it.
  if (state.receiver == receiver) state.receiver = nullptr;
}

// The first call makes the id and stores it; later calls and later runs return the stored one.
std::string AttributionSdk::GetDeviceId() {
  std::string id = Preferences::GetString(kDeviceIdKey);
  if (!id.empty()) return id;
  id = RandomDeviceId();
  if (!Preferences::SetString(kDeviceIdKey, id)) {
    Log::Warning("Attribution: the device id could not be stored; the next start makes another one");
  }
  return id;
}

// Malformed text, arrays and plain values all give an empty object, so callers can look up members
// without checking the type.
AttributionData AttributionSdk::ParseCallbackData(std::string_view text) {
  AttributionData data = AttributionData::parse(text, nullptr, false);
  if (data.is_object()) return data;
  Log::Warning("Attribution: callback data is not a JSON object; it is read as empty");
  return AttributionData::object();
}

std::string AttributionSdk::ToJsonText(const AttributionData& data) {
  // Invalid UTF-8 in a value is replaced rather than failing the whole text.
  return data.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Needs neither StartSdk nor InitSdk to have run: events recorded earlier wait in the queue. While
// attribution is off, however, an event is dropped and not kept for later.
void AttributionSdk::SendEvent(std::string eventName, const AttributionEventValues& eventValues) {
  EnsureFrameHook();
  if (LogOffOnce()) {
    DebugLine("event '" + eventName + "' dropped: attribution is off");
    return;
  }
  if (eventName.empty()) {
    Log::Warning("Attribution: an event without a name is not sent");
    return;
  }
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  for (const auto& [key, value] : eventValues) values[key] = value;
  AttributionEvent event;
  event.eventName = std::move(eventName);
  event.eventValues = values.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  // Time and user id are fixed here, since delivery may happen much later or in another run.
  event.eventTime = UtcTimestampNow();
  event.customerUserId = State().customerUserId;
  DebugLine("event '" + event.eventName + "' queued");
  Queue().Push(std::move(event));
  SendNextEvent();
}

// Includes the event being sent, and loads the stored queue if it has not been used yet.
size_t AttributionSdk::QueuedEventCount() {
  return Queue().Size();
}

std::string AttributionSdk::UtcTimestampNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  // The remainder is the part within the second: a count ending in 4007 ms leaves 7, which is
  // printed as ".007". Seconds and milliseconds come from the same clock reading, so they describe
  // one moment.
  const auto milliseconds = duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  char withMilliseconds[40];
  std::snprintf(withMilliseconds, sizeof withMilliseconds, "%.*s.%03d", static_cast<int>(length), text,
                static_cast<int>(milliseconds));
  return withMilliseconds;
}

// Drops the request pointers, so answers still on their way are no longer looked at. Queued events
// and the device id remain in the preference store, and the queue is loaded again when next
// needed.
void AttributionSdk::Reset() {
  State() = SdkState{};
}

// An accepted answer is settled before the next send, so the following event can go out in the
// same frame.
void AttributionSdk::Tick() {
  DeliverConversionData();
  FinishEventDelivery();
  SendNextEvent();
}

}  // namespace platform
