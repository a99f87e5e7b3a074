/*
 * Turns the text of a request into typed data and collects a readable message when the text does
 * not fit. ParseForm splits and decodes a form body into ordered name and value pairs, and
 * ReadReport then picks a reader by endpoint name, which fills its part of a Report. The form
 * readers share one Errors object and carry on after a problem, so a report can hold both an error
 * and whatever could still be read. ReadAttributionEvent takes a JSON body instead and gives all
 * or nothing, stopping at the first problem. The functions keep no state between calls.
 */
#include "tools/tracker-dev/RequestReader.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace trackerdev {

const char* const kMaskedValue = "***";

namespace {

using Json = nlohmann::ordered_json;

// Gives -1 for a character that is not a hex digit; DecodeFormComponent tests for this before it
// treats a percent sign as an escape.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The sizes are compared first because a string_view need not end in a null: strncasecmp then
// stays inside both texts.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Tries the word at each offset of the text. An empty word matches at offset 0, so it is found in
// any text.
bool ContainsWithoutCase(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  for (size_t at = 0; at + word.size() <= text.size(); ++at) {
    if (SameText(text.substr(at, word.size()), word)) return true;
  }
  return false;
}

// The whole text must be one decimal number that fits 64 bits: "-5" gives -5, while "", "+5", "
// 5", "12a" and a number out of range give nothing. The check on `end` is what refuses trailing
// characters, since from_chars stops at them without an error.
std::optional<std::int64_t> ParseInt64(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Follows the same whole-text rule as ParseInt64. The isfinite check is needed because from_chars
// also reads "inf" and "nan" as doubles.
std::optional<double> ParseNumber(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// When a name occurs more than once, the first one counts. The pointer leads into `fields` and
// lasts only as long as they do; nullptr means the field is absent, which differs from present but
// empty.
const std::string* FieldOf(const NamedValues& fields, std::string_view name) {
  for (const auto& [key, value] : fields) {
    if (key == name) return &value;
  }
  return nullptr;
}

// Collects the first reading error of a report; later ones would only repeat the cause.
class Errors {
 public:
  // An empty target stands for "no error yet", so the target must start empty for the first
  // message to be kept, and it must outlive this object.
  explicit Errors(std::string& target) : _target(target) {}
  void Add(std::string message) {
    if (_target.empty()) _target = std::move(message);
  }

 private:
  std::string& _target;
};

// An absent field and an empty one both come back as empty text, but only the absent one adds an
// error. Callers that must tell them apart ask FieldOf again.
std::string Required(const NamedValues& fields, std::string_view name, Errors& errors) {
  const std::string* value = FieldOf(fields, name);
  if (value == nullptr) {
    errors.Add("the form has no '" + std::string(name) + "' field");
    return {};
  }
  return *value;
}

// A field that is present but empty is an error here, as it holds no number. After an error the
// value is 0, so the caller can go on filling its report.
std::int64_t RequiredInteger(const NamedValues& fields, std::string_view name, Errors& errors) {
  const std::string* value = FieldOf(fields, name);
  if (value == nullptr) {
    errors.Add("the form has no '" + std::string(name) + "' field");
    return 0;
  }
  const auto number = ParseInt64(*value);
  if (!number) errors.Add("field '" + std::string(name) + "' is not a whole number: '" + *value + "'");
  return number.value_or(0);
}

// A missing or unreadable field arrives here as 0 and reads as false, with the error already added
// by RequiredInteger. A value such as 2 also reads as false, with an error of its own.
bool RequiredFlag(const NamedValues& fields, std::string_view name, Errors& errors) {
  const std::int64_t value = RequiredInteger(fields, name, errors);
  if (value != 0 && value != 1) errors.Add("field '" + std::string(name) + "' is neither 0 nor 1");
  return value == 1;
}

// The last argument turns exceptions off, so malformed text yields a discarded value, which
// becomes nothing. The text "null" is valid JSON and does give a value; callers therefore check
// the kind as well.
std::optional<Json> ParseJson(std::string_view text) {
  Json value = Json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// A member of a JSON object read as `T`; missing members keep their default, a member of the
// wrong kind is an error naming it.
std::int64_t IntegerMember(const Json& object, const char* name, const std::string& where, Errors& errors) {
  const auto found = object.find(name);
  if (found == object.end()) return 0;
  // Goes by how the number is written: 3 is accepted, but 3.0 is parsed as a floating-point value
  // and refused. A null is refused too, unlike in TextMember.
  if (!found->is_number_integer()) {
    errors.Add(where + ": \"" + name + "\" is not a whole number");
    return 0;
  }
  return found->get<std::int64_t>();
}

std::string TextMember(const Json& object, const char* name, const std::string& where, Errors& errors) {
  const auto found = object.find(name);
  // An explicit null counts as a missing member and gives empty text without an error.
  if (found == object.end() || found->is_null()) return {};
  if (!found->is_string()) {
    errors.Add(where + ": \"" + name + "\" is not a text");
    return {};
  }
  return found->get<std::string>();
}

double NumberMember(const Json& object, const char* name, const std::string& where, Errors& errors) {
  const auto found = object.find(name);
  if (found == object.end()) return 0;
  // Whole numbers pass as well, so a revenue of 2 reads as 2.0.
  if (!found->is_number()) {
    errors.Add(where + ": \"" + name + "\" is not a number");
    return 0;
  }
  return found->get<double>();
}

// The "impressionDataList" array of a container object; nullptr (and an error) when it is not one.
const Json* ContainerList(const Json& container, const std::string& where, Errors& errors) {
  if (!container.is_object()) {
    errors.Add(where + " is not a JSON object");
    return nullptr;
  }
  const auto list = container.find("impressionDataList");
  if (list == container.end() || !list->is_array()) {
    errors.Add(where + " has no \"impressionDataList\" list");
    return nullptr;
  }
  // The pointer leads into `container`, so the caller must keep the parsed JSON alive while it
  // walks the list.
  return &*list;
}

void ReadProgress(const NamedValues& fields, Report& report, Errors& errors) {
  const std::string text = Required(fields, "progress", errors);
  // Required has already reported the absent field, so there is nothing to parse. An empty field
  // goes on and is reported as not being a list.
  if (!FieldOf(fields, "progress")) return;
  const auto json = ParseJson(text);
  if (!json || !json->is_array()) {
    errors.Add("field 'progress' is not a JSON list of steps");
    return;
  }
  for (size_t index = 0; index < json->size(); ++index) {
    const Json& item = (*json)[index];
    // Positions in messages count from 1: the element at index 0 is "progress step 1".
    const std::string where = "progress step " + std::to_string(index + 1);
    if (!item.is_object()) {
      errors.Add(where + " is not a JSON object");
      // Only the element that is not an object is dropped. One with a bad member is still stored,
      // with 0 or empty text in place of that member.
      continue;
    }
    ProgressStep step;
    step.stepName = TextMember(item, "stepName", where, errors);
    step.stepCount = IntegerMember(item, "stepCount", where, errors);
    step.stepDuration = IntegerMember(item, "stepDuration", where, errors);
    step.status = IntegerMember(item, "status", where, errors);
    report.progress.push_back(std::move(step));
  }
}

// The impressions come as JSON text inside a string of the outer JSON, so they are parsed a second
// time here. `where` names the enclosing session entry and is carried into each message, as in
// "session entry 2, impression 1: ...".
std::vector<Impression> ReadImpressions(const std::string& text, const std::string& where, Errors& errors) {
  std::vector<Impression> impressions;
  const auto json = ParseJson(text);
  if (!json) {
    errors.Add(where + ": the impression text is not JSON");
    return impressions;
  }
  // Must come before ContainerList, which would report the empty object as lacking its list.
  if (json->is_object() && json->empty()) return impressions;  // "{}": none since the last report
  const Json* list = ContainerList(*json, where + ": the impression text", errors);
  if (list == nullptr) return impressions;
  for (size_t index = 0; index < list->size(); ++index) {
    const Json& item = (*list)[index];
    const std::string itemWhere = where + ", impression " + std::to_string(index + 1);
    if (!item.is_object()) {
      errors.Add(itemWhere + " is not a JSON object");
      continue;
    }
    Impression impression;
    impression.adGroupType = TextMember(item, "g", itemWhere, errors);
    impression.adNetwork = TextMember(item, "n", itemWhere, errors);
    impression.adUnitFormat = TextMember(item, "f", itemWhere, errors);
    impression.watchCount = IntegerMember(item, "c", itemWhere, errors);
    impression.adRevenue = NumberMember(item, "r", itemWhere, errors);
    impressions.push_back(std::move(impression));
  }
  return impressions;
}

void ReadSessionData(const NamedValues& fields, Report& report, Errors& errors) {
  const std::string text = Required(fields, "sessionData", errors);
  // Stops after an absent field, which Required has reported; an empty one fails below as not
  // being JSON.
  if (!FieldOf(fields, "sessionData")) return;
  const auto json = ParseJson(text);
  if (!json) {
    errors.Add("field 'sessionData' is not JSON");
    return;
  }
  const Json* list = ContainerList(*json, "field 'sessionData'", errors);
  if (list == nullptr) return;
  for (size_t index = 0; index < list->size(); ++index) {
    const Json& item = (*list)[index];
    const std::string where = "session entry " + std::to_string(index + 1);
    if (!item.is_object()) {
      errors.Add(where + " is not a JSON object");
      continue;
    }
    SessionEntry entry;
    entry.key = TextMember(item, "k", where, errors);
    entry.duration = IntegerMember(item, "d", where, errors);
    entry.impressionText = TextMember(item, "i", where, errors);
    // Missing, null and empty impression text all arrive here as empty and mean no impressions.
    // Parsing them would add an error, since empty text is not JSON.
    if (!entry.impressionText.empty())
      entry.impressions = ReadImpressions(entry.impressionText, where, errors);
    report.sessions.push_back(std::move(entry));
  }
}

// This form has a fixed set of fields instead of a list. It always adds one entry with one
// impression per ad format, even when the counts are 0 or a field could not be read.
void ReadLegacySession(const NamedValues& fields, Report& report, Errors& errors) {
  SessionEntry entry;
  entry.legacy = true;
  entry.duration = RequiredInteger(fields, "duration", errors);
  struct Format {
    const char* name;
    const char* countField;
    const char* revenueField;
  };
  static const Format kFormats[] = {
      {"RewardedVideo", "rewardedWatched", "estRewardedRevenue"},
      {"Interstitial", "interstitialWatched", "estInterstitialRevenue"},
      {"Banner", "bannerWatched", "estBannerRevenue"},
  };
  for (const Format& format : kFormats) {
    Impression impression;
    impression.adUnitFormat = format.name;
    impression.watchCount = RequiredInteger(fields, format.countField, errors);
    // The revenue fields must be whole numbers here: "12" becomes 12.0, and "1.5" is an error that
    // leaves 0.
    impression.adRevenue = static_cast<double>(RequiredInteger(fields, format.revenueField, errors));
    entry.impressions.push_back(std::move(impression));
  }
  report.sessions.push_back(std::move(entry));
}

void ReadConfirmedKeys(const NamedValues& fields, Report& report, Errors& errors) {
  const std::string text = Required(fields, "keys", errors);
  size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    // At the last key find gives npos, and min turns that into the end of the text, so the last
    // key is cut like the others. For "7_a,,7_b" the cuts fall at 3, 4 and 8: the empty piece
    // between the commas is skipped, two keys are stored, and start becomes 9, which ends the
    // loop.
    const size_t comma = std::min(text.find(',', start), text.size());
    if (comma > start) report.confirmedKeys.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  // Catches an empty field or one of commas only. An absent field is left out because Required has
  // reported it.
  if (FieldOf(fields, "keys") && report.confirmedKeys.empty()) errors.Add("field 'keys' holds no key");
  // A player id read from the form takes precedence; otherwise the first key supplies it, so "7_a"
  // gives player 7. This relies on ReadReport reading `playerId` before it calls this function.
  if (!report.playerId && !report.confirmedKeys.empty()) {
    report.playerId = PlayerIdOfSessionKey(report.confirmedKeys.front());
  }
}

void ReadPayment(const NamedValues& fields, Report& report, Errors& errors) {
  PaymentReport payment;
  payment.isSubscription = RequiredFlag(fields, "isSubscription", errors);
  payment.receipt = Required(fields, "receipt", errors);
  // Price and currency are optional, so their absence is no error. The price is kept as the text
  // that was sent, even when it fails the number check.
  if (const std::string* price = FieldOf(fields, "price")) {
    payment.price = *price;
    if (!ParseNumber(*price)) errors.Add("field 'price' is not a decimal number: '" + *price + "'");
  }
  if (const std::string* currency = FieldOf(fields, "currency")) payment.currency = *currency;
  payment.userInitiated = RequiredFlag(fields, "userInitiated", errors);
  report.payment = std::move(payment);
}

// `numeric` only adds a check: the value is stored as text either way, also when the check fails.
// Names missing from the form are reported and get no entry.
void ReadAttributes(const NamedValues& fields, std::initializer_list<const char*> names, bool numeric,
                    Report& report, Errors& errors) {
  for (const char* name : names) {
    const std::string* value = FieldOf(fields, name);
    if (value == nullptr) {
      errors.Add("the form has no '" + std::string(name) + "' field");
      continue;
    }
    if (numeric && !ParseInt64(*value)) {
      errors.Add("field '" + std::string(name) + "' is not a whole number: '" + *value + "'");
    }
    report.attributes.emplace_back(name, *value);
  }
}

// The performance part is set even when fields are missing, with empty text or 0 in their place;
// the report's error tells such a report from a complete one.
void ReadPerformance(const NamedValues& fields, Report& report, Errors& errors) {
  PerformanceReport performance;
  performance.deviceModel = Required(fields, "deviceModel", errors);
  performance.deviceOs = Required(fields, "deviceOs", errors);
  performance.qualitySetting = RequiredInteger(fields, "qualitySetting", errors);
  performance.initialFps = RequiredInteger(fields, "initialFps", errors);
  performance.finalFps = RequiredInteger(fields, "finalFps", errors);
  report.performance = std::move(performance);
}

// Takes no Errors because a missing device field is not an error here: it becomes empty text.
void ReadDevice(const NamedValues& fields, Report& report) {
  auto text = [&fields](const char* name) {
    const std::string* value = FieldOf(fields, name);
    return value != nullptr ? *value : std::string();
  };
  // The values are matched by position, so their order here must stay in step with DeviceFacts.
  report.device =
      DeviceFacts{text("deviceId"), text("platform"),      text("lang"),        text("deviceModel"),
                  text("deviceOs"), text("clientVersion"), text("advertiserId")};
}

bool IsUtcEventTime(std::string_view text) {
  // YYYY-MM-DD HH:MM:SS.mmm
  static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd.ddd";
  // The exact length, 23 characters, must be settled first: the loop and the fixed positions below
  // index the text without further checks.
  if (text.size() != kShape.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    // A 'd' in the shape stands for a digit, and any other character must match exactly.
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
  }
  const int month = (text[5] - '0') * 10 + (text[6] - '0');
  const int day = (text[8] - '0') * 10 + (text[9] - '0');
  const int hour = (text[11] - '0') * 10 + (text[12] - '0');
  const int minute = (text[14] - '0') * 10 + (text[15] - '0');
  const int second = (text[17] - '0') * 10 + (text[18] - '0');
  // The day is checked against 31 whatever the month, and second 60 is accepted, which leaves room
  // for a leap second.
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour < 24 && minute < 60 && second < 61;
}

}  // namespace

// Turns "a%2Bb+c" into "a+b c": 2B is 2 * 16 + 11 = 43, the code of '+', and a decoded plus is not
// turned into a space again. A percent sign without two hex digits after it is copied as it
// stands, so "100%" stays "100%".
std::string DecodeFormComponent(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      decoded += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      // Skips the two digits; the loop's own step moves past the percent sign.
      i += 2;
    } else {
      decoded += c;
    }
  }
  return decoded;
}

// Splits before decoding, so an escaped & or = inside a value does not cut it. Order and repeated
// names are kept, and empty pieces are dropped: "a=1&&b" gives a with "1" and b with an empty
// value.
NamedValues ParseForm(std::string_view body) {
  NamedValues fields;
  size_t start = 0;
  while (start <= body.size()) {
    const size_t end = std::min(body.find('&', start), body.size());
    const std::string_view piece = body.substr(start, end - start);
    if (!piece.empty()) {
      // Only the first '=' separates, so "x=a=b" has the value "a=b". Without one, npos makes the
      // whole piece the name.
      const size_t equals = piece.find('=');
      const std::string_view name = piece.substr(0, equals);
      const std::string_view value =
          equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
      fields.emplace_back(DecodeFormComponent(name), DecodeFormComponent(value));
    }
    start = end + 1;
  }
  return fields;
}

// Gives the reason for refusing the header, or nothing when Content-Length is absent or well
// formed. A second Content-Length is refused even if it repeats the same value. The limit of 18
// digits keeps the largest value, 18 nines, below the signed 64-bit maximum of about 9.2 * 10^18.
std::optional<std::string> BodyFramingError(const NamedValues& headers) {
  const std::string* length = nullptr;
  for (const auto& [name, value] : headers) {
    if (!SameText(name, "Content-Length")) continue;
    if (length != nullptr) return "duplicate Content-Length";
    length = &value;
  }
  if (length == nullptr) return std::nullopt;
  // Digits only: no sign, no blank, no list; and a count of bytes that fits 64 bits.
  const bool digits =
      !length->empty() && length->size() <= 18 &&
      std::all_of(length->begin(), length->end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) return "bad Content-Length '" + *length + "'";
  return std::nullopt;
}

// Matches anywhere in the name and in any case, so "apiKey" and the "keys" field of confirmed
// sessions both count.
bool IsSecretFieldName(std::string_view name) {
  return ContainsWithoutCase(name, "secret") || ContainsWithoutCase(name, "key");
}

// The words of IsSecretFieldName may stand anywhere, which covers a header such as X-Api-Key,
// while the other names must match in full.
bool IsSecretHeaderName(std::string_view name) {
  return IsSecretFieldName(name) || SameText(name, "Authorization") ||
         SameText(name, "Proxy-Authorization") || SameText(name, "Cookie");
}

// The id is what stands before the first underscore: "42_7_x" gives 42. A key with no underscore,
// or with no whole number before it, gives nothing.
std::optional<std::int64_t> PlayerIdOfSessionKey(std::string_view key) {
  const size_t underscore = key.find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  return ParseInt64(key.substr(0, underscore));
}

// An endpoint that matches no branch gives a report with at most the player id, and no error for
// the unknown name.
Report ReadReport(std::string_view endpoint, const NamedValues& fields) {
  Report report;
  // Bound to the report's own error text, so what the readers add goes straight into the result.
  Errors errors(report.error);
  // A missing player id is not an error, but one that is not a whole number is.
  if (const std::string* playerId = FieldOf(fields, "playerId")) {
    report.playerId = ParseInt64(*playerId);
    if (!report.playerId) errors.Add("field 'playerId' is not a whole number: '" + *playerId + "'");
  }
  if (endpoint == "initialize") {
    ReadDevice(fields, report);
  } else if (endpoint == "updatePlayerProgress") {
    ReadProgress(fields, report, errors);
  } else if (endpoint == "updateSession") {
    ReadLegacySession(fields, report, errors);
  } else if (endpoint == "updateSessionData") {
    ReadSessionData(fields, report, errors);
  } else if (endpoint == "updateSessionDataSuccess") {
    ReadConfirmedKeys(fields, report, errors);
  } else if (endpoint == "payment") {
    ReadPayment(fields, report, errors);
  } else if (endpoint == "updatePlayerAppsFlyerAttributes") {
    ReadAttributes(fields, {"conversionData"}, false, report, errors);
  } else if (endpoint == "updatePlayerPushAttributes") {
    ReadAttributes(fields, {"pushToken"}, false, report, errors);
  } else if (endpoint == "updatePlayerAbTestAttributes") {
    // The only attributes checked as whole numbers; the other attribute endpoints accept any text.
    ReadAttributes(fields, {"abTestId", "abTestGroup"}, true, report, errors);
  } else if (endpoint == "updatePlayerAdvertiserId") {
    ReadAttributes(fields, {"advertiserId"}, false, report, errors);
  } else if (endpoint == "performance") {
    ReadPerformance(fields, report, errors);
  }
  return report;
}

// `error` is cleared on entry, so after the call it is empty exactly when an event is returned.
std::optional<AttributionEvent> ReadAttributionEvent(std::string_view body, std::string& error) {
  error.clear();
  const auto json = ParseJson(body);
  if (!json || !json->is_object()) {
    error = "the body is not a JSON object";
    return std::nullopt;
  }
  AttributionEvent event;
  struct Member {
    const char* name;
    std::string* target;
    bool mayBeEmpty;
  };
  // The table points into `event`, which must stay in place until the loop is done. Its order
  // decides which problem is reported when there are several. The customer user id may be empty,
  // but it must still be present as a text.
  const Member members[] = {
      {"app_id", &event.appId, false},
      {"device_id", &event.deviceId, false},
      {"customer_user_id", &event.customerUserId, true},
      {"event_name", &event.eventName, false},
      {"event_values", &event.eventValues, false},
      {"event_time", &event.eventTime, false},
  };
  for (const Member& member : members) {
    const auto found = json->find(member.name);
    if (found == json->end() || !found->is_string()) {
      error = std::string("\"") + member.name + "\" is missing or not a text";
      return std::nullopt;
    }
    *member.target = found->get<std::string>();
    if (!member.mayBeEmpty && member.target->empty()) {
      error = std::string("\"") + member.name + "\" is empty";
      return std::nullopt;
    }
  }
  // The values are JSON text inside a JSON string and need a parse of their own. {"a":"1"} passes
  // and {"a":1} does not; an empty object passes, since all_of holds for no elements.
  const auto values = ParseJson(event.eventValues);
  const bool textMap =
      values && values->is_object() &&
      std::all_of(values->begin(), values->end(), [](const Json& v) { return v.is_string(); });
  if (!textMap) {
    error = "\"event_values\" is not the JSON text of a map of text to text";
    return std::nullopt;
  }
  if (!IsUtcEventTime(event.eventTime)) {
    error = "\"event_time\" is not of the form YYYY-MM-DD HH:MM:SS.mmm";
    return std::nullopt;
  }
  return event;
}

}  // namespace trackerdev
