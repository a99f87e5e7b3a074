// What the local tracker reads out of a request: the URL-encoded form, the framing headers of the
// body, and the reports the reporting endpoints carry (progress steps, session entries with their
// impressions, confirmed keys, a payment, attribute updates, a performance report, an attribution
// event). Pure functions of bytes: no server, no store, so a fuzzer can drive them directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trackerdev {

using NamedValues = std::vector<std::pair<std::string, std::string>>;

// Decodes one URL-encoded name or value: "+" is a blank, "%XX" a byte; a "%" without two
// hexadecimal digits stands for itself.
std::string DecodeFormComponent(std::string_view text);
// The fields of an application/x-www-form-urlencoded body, decoded, in posted order. Empty pieces
// ("a=1&&b=2") are skipped; a piece without "=" is a field with an empty value.
NamedValues ParseForm(std::string_view body);

// Why the body's framing headers cannot be trusted ("duplicate Content-Length", ...), or nothing
// when they can. Header names are compared without case.
std::optional<std::string> BodyFramingError(const NamedValues& headers);

// Names whose values the listing and the dashboard never show: any name holding "secret" or "key"
// (without case), and for headers also Authorization, Proxy-Authorization and Cookie.
bool IsSecretFieldName(std::string_view name);
bool IsSecretHeaderName(std::string_view name);
extern const char* const kMaskedValue;  // "***"

struct ProgressStep {
  std::string stepName;
  std::int64_t stepCount = 0;
  std::int64_t stepDuration = 0;
  std::int64_t status = 0;
};

struct Impression {
  std::string adGroupType;      // "g"
  std::string adNetwork;        // "n"
  std::string adUnitFormat;     // "f"
  std::int64_t watchCount = 0;  // "c"
  double adRevenue = 0;         // "r"
};

struct SessionEntry {
  std::string key;  // "playerId_unixSeconds"; empty for a legacy session
  std::int64_t duration = 0;
  std::string impressionText;  // as posted ("{}" or an impression container's JSON)
  std::vector<Impression> impressions;
  bool legacy = false;  // an updateSession post: counters and revenue sums per ad format
};

struct PaymentReport {
  bool isSubscription = false;
  std::string receipt;
  std::optional<std::string> price;
  std::optional<std::string> currency;
  bool userInitiated = false;
};

struct PerformanceReport {
  std::string deviceModel;
  std::string deviceOs;
  std::int64_t qualitySetting = 0;
  std::int64_t initialFps = 0;
  std::int64_t finalFps = 0;
};

// What an initialize request says about the device.
struct DeviceFacts {
  std::string deviceId;
  std::string platform;
  std::string language;
  std::string deviceModel;
  std::string deviceOs;
  std::string clientVersion;
  std::string advertiserId;
};

struct Report {
  std::optional<std::int64_t> playerId;    // the "playerId" field (or the confirmed keys' player)
  std::optional<DeviceFacts> device;       // initialize
  std::vector<ProgressStep> progress;      // updatePlayerProgress
  std::vector<SessionEntry> sessions;      // updateSession, updateSessionData
  std::vector<std::string> confirmedKeys;  // updateSessionDataSuccess
  std::optional<PaymentReport> payment;    // payment
  NamedValues attributes;                  // the four attribute endpoints: the fields they update
  std::optional<PerformanceReport> performance;
  // Why the endpoint's own fields could not be read (naming the field); empty when they could.
  // What could be read is kept all the same.
  std::string error;
};

// Reads the report a tracker endpoint's form carries. Unknown endpoints give an empty report.
Report ReadReport(std::string_view endpoint, const NamedValues& fields);

struct AttributionEvent {
  std::string appId;
  std::string deviceId;
  std::string customerUserId;
  std::string eventName;
  std::string eventValues;  // the JSON text of a map of text to text, as posted
  std::string eventTime;    // "YYYY-MM-DD HH:MM:SS.mmm", UTC
};

// Reads an in-app event body; nothing, with the reason in `error`, when it is not such an object.
std::optional<AttributionEvent> ReadAttributionEvent(std::string_view body, std::string& error);

// The decimal player id that leads a session key ("42_1700000000" gives 42).
std::optional<std::int64_t> PlayerIdOfSessionKey(std::string_view key);

}  // namespace trackerdev
