// The attribution SDK of this desktop platform: the install's conversion data and the application's
// in-app events, exchanged with an attribution service over the verified HTTPS client.
//
// The service is reached below one base URL B (a setting of the application, e.g.
// "https://127.0.0.1:8443/attribution"):
//   POST B/conversion-data  form app_id, device_id             -> 200 and the conversion data (JSON object)
//   POST B/events           JSON {app_id, device_id, customer_user_id, event_name,
//                                 event_values (JSON text), event_time (UTC, milliseconds)}
//                                                               -> 200 {"status":"ok"}
// Both carry the developer key as the "X-Dev-Key" request header, and only there: the key is never
// written to a log line or to the store.
//
// Start asks once for the conversion data and hands the answer to the receiver given to Init. Each
// event goes into a small stored queue first and leaves it only once the service has accepted it;
// a failed delivery is retried after a pause, and events still queued at exit go out after the
// next start. Without a base URL attribution is off: that is logged once, no callback ever comes and
// events are dropped.
//
// Everything runs on the frame-loop thread: answers are looked at once per frame, and the receiver's
// callbacks come from there. The state is class-wide; an engine reset returns it to that of a fresh
// process (the stored queue and device id stay in the preference store).
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/attribution/AttributionReceiver.h"

namespace platform {

struct AttributionSettings {
  std::string baseUrl;  // empty: attribution is off
  std::string caFile;   // PEM of the trusted CAs; empty: the HTTP client's default
  double timeoutSeconds = 15;
  double retrySeconds = 10;  // pause after a failed event delivery
  size_t maxQueuedEvents = 100;
};

// A parsed callback text: a JSON object, keys in the order they came.
using AttributionData = nlohmann::ordered_json;
// An event's values: text to text, in the order given.
using AttributionEventValues = std::vector<std::pair<std::string, std::string>>;

class AttributionSdk {
 public:
  static constexpr const char* kDeviceIdKey = "attributionDeviceId";
  static constexpr const char* kEventQueueKey = "attributionEventQueue";

  // The application's settings; a base URL that is neither http:// nor https:// is refused (logged)
  // and leaves attribution off.
  static void Configure(AttributionSettings settings);
  static const AttributionSettings& Settings();
  static bool IsEnabled();  // a base URL is set

  // Lines about the SDK's own traffic (never the developer key); off at start.
  static void SetDebugLog(bool on);
  static void StartAdRevenue();
  static bool IsAdRevenueStarted();
  static void SetCustomerUserId(std::string customerUserId);
  // Whether the Android id may be collected; this desktop has none, so nothing more is sent.
  static void SetCollectAndroidId(bool collect);

  // The developer key, the application identifier and who hears the callbacks (not owned: a
  // receiver that goes away calls ForgetReceiver first). Refused (logged) when the key or the
  // identifier is empty.
  static void InitSdk(std::string devKey, std::string appId, AttributionReceiver* receiver);
  static bool IsInitialized();
  // Asks for the conversion data and lets queued events go. Started without InitSdk, nothing is
  // exchanged.
  static void StartSdk();
  static bool IsStarted();
  static void ForgetReceiver(const AttributionReceiver* receiver);

  // The SDK's own id of this install, made once and kept in the preference store.
  static std::string GetDeviceId();

  // A callback text as a JSON object; any other text gives an empty object (logged).
  static AttributionData ParseCallbackData(std::string_view text);
  static std::string ToJsonText(const AttributionData& data);

  // Queues an in-app event for delivery; the time is taken now.
  static void SendEvent(std::string eventName, const AttributionEventValues& eventValues = {});
  static size_t QueuedEventCount();

  // "YYYY-MM-DD HH:MM:SS.mmm" of the current UTC time.
  static std::string UtcTimestampNow();

  // A fresh process: settings, keys, receiver and exchanges forgotten; the stored state stays.
  static void Reset();

  // Once per frame (hooked to the frame loop by the first use).
  static void Tick();
};

}  // namespace platform
