/*
 * Turns a JSON object into an EndpointFault and back, and describes a fault in a short line for
 * people. Reading goes member by member: FaultFromJson hands each non-null member to ReadMember,
 * which picks the field by name and passes numbers and flags to small typed readers. The first
 * refusal stops the reading, and its message travels back through the shared `error` string.
 * Nothing is kept between calls.
 */
#include "tools/tracker-dev/EndpointFault.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace trackerdev {
namespace {

using Json = nlohmann::ordered_json;

// 1 << 30 is 1073741824, which still fits a 32-bit int, so the cast of an accepted cutBodyAfter
// loses nothing.
constexpr int kMaxCutBytes = 1 << 30;
constexpr size_t kMaxContentTypeLength = 200;

bool ReadInteger(const Json& value, const char* name, std::int64_t low, std::int64_t high, std::int64_t& out,
                 std::string& error) {
  if (!value.is_number_integer()) {
    error = std::string(name) + " must be a whole number from " + std::to_string(low) + " to " +
            std::to_string(high);
    return false;
  }
  // JSON integers above the signed 64-bit maximum are stored as unsigned, and converting them
  // directly could wrap to a negative number. They are clamped instead: 18446744073709551615
  // becomes 9223372036854775807, which then fails the `high` check, while the message still quotes
  // the original through dump().
  const bool tooLarge =
      value.is_number_unsigned() &&
      value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const std::int64_t number = tooLarge ? std::numeric_limits<std::int64_t>::max() : value.get<std::int64_t>();
  if (number < low || number > high) {
    error = std::string(name) + " must be from " + std::to_string(low) + " to " + std::to_string(high) +
            ", not " + value.dump();
    return false;
  }
  out = number;
  return true;
}

bool ReadSeconds(const Json& value, const char* name, double& out, std::string& error) {
  // is_number() must come first, because get<double>() throws on a string or an object.
  if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0 ||
      value.get<double>() > kMaxFaultSeconds) {
    error = std::string(name) + " must be a number of seconds from 0 to " +
            std::to_string(static_cast<int>(kMaxFaultSeconds)) + ", not " + value.dump();
    return false;
  }
  out = value.get<double>();
  return true;
}

bool ReadFlag(const Json& value, const char* name, bool& out, std::string& error) {
  if (!value.is_boolean()) {
    error = std::string(name) + " must be true or false";
    return false;
  }
  out = value.get<bool>();
  return true;
}

// Accepts printable ASCII only, space included. Refusing control characters keeps CR and LF out,
// so the value cannot end its header line early and start another.
bool IsHeaderText(const std::string& text) {
  if (text.empty() || text.size() > kMaxContentTypeLength) return false;
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

bool ReadMember(const std::string& name, const Json& value, EndpointFault& fault, std::string& error) {
  std::int64_t number = 0;
  if (name == "httpStatus") {
    if (!ReadInteger(value, "httpStatus", kMinFaultStatus, kMaxFaultStatus, number, error)) return false;
    fault.httpStatus = static_cast<int>(number);
  } else if (name == "body") {
    if (!value.is_string()) {
      error = "body must be a text";
      return false;
    }
    fault.body = value.get<std::string>();
  } else if (name == "serverReturnCode") {
    if (!ReadInteger(value, "serverReturnCode", std::numeric_limits<std::int32_t>::min(),
                     std::numeric_limits<std::int32_t>::max(), number, error)) {
      return false;
    }
    fault.serverReturnCode = static_cast<int>(number);
  } else if (name == "delaySeconds") {
    return ReadSeconds(value, "delaySeconds", fault.delaySeconds, error);
  } else if (name == "stallSeconds") {
    return ReadSeconds(value, "stallSeconds", fault.stallSeconds, error);
  } else if (name == "dropConnection") {
    return ReadFlag(value, "dropConnection", fault.dropConnection, error);
  } else if (name == "resetConnection") {
    return ReadFlag(value, "resetConnection", fault.resetConnection, error);
  } else if (name == "count") {
    if (value.is_number_integer() && value.get<std::int64_t>() == -1) {
      fault.count = -1;
      return true;
    }
    // The range starts at 1, so a count of 0 is refused; -1 has already returned above. The longer
    // name is there so that the range message also mentions -1.
    if (!ReadInteger(value, "count (or -1 for every request)", 1, kMaxFaultCount, number, error))
      return false;
    fault.count = static_cast<int>(number);
  } else if (name == "contentType") {
    if (!value.is_string() || !IsHeaderText(value.get<std::string>())) {
      error = "contentType must be a header text of 1 to 200 printable characters";
      return false;
    }
    fault.contentType = value.get<std::string>();
  } else if (name == "cutBodyAfter") {
    if (!ReadInteger(value, "cutBodyAfter", 0, kMaxCutBytes, number, error)) return false;
    fault.cutBodyAfter = static_cast<int>(number);
  } else {
    error = "unknown fault field '" + name + "'";
    return false;
  }
  return true;
}

// A stream drops trailing zeros, giving "2 s" or "0.5 s", where std::to_string would give
// "2.000000".
std::string Seconds(double seconds) {
  std::ostringstream text;
  text << seconds << " s";
  return text.str();
}

}  // namespace

std::optional<EndpointFault> FaultFromJson(const std::string& text, std::string& error) {
  // With exceptions turned off, malformed text yields a discarded value, which the next test turns
  // into an ordinary error.
  const Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    error = "expected a JSON object of fault fields";
    return std::nullopt;
  }
  EndpointFault fault;
  for (const auto& [name, value] : json.items()) {
    // A null member stands for "not set", as the dashboard's empty inputs send it.
    if (value.is_null()) continue;
    if (!ReadMember(name, value, fault, error)) return std::nullopt;
  }
  // Checked after the loop because the two members may come in either order, and one of them may
  // be an explicit false.
  if (fault.dropConnection && fault.resetConnection) {
    error = "choose one of dropConnection and resetConnection";
    return std::nullopt;
  }
  // Removes any message the caller's string held from an earlier attempt.
  error.clear();
  return fault;
}

// The optional fields are tested for presence, not value, so a serverReturnCode of 0 or an empty
// body is still written. Delays of 0 and false flags are left out, as reading gives them back as
// defaults; count is written even when it is -1.
std::string FaultToJson(const EndpointFault& fault) {
  Json json = Json::object();
  if (fault.httpStatus) json["httpStatus"] = *fault.httpStatus;
  if (fault.body) json["body"] = *fault.body;
  if (fault.serverReturnCode) json["serverReturnCode"] = *fault.serverReturnCode;
  if (fault.delaySeconds > 0) json["delaySeconds"] = fault.delaySeconds;
  if (fault.dropConnection) json["dropConnection"] = true;
  if (fault.resetConnection) json["resetConnection"] = true;
  if (fault.contentType) json["contentType"] = *fault.contentType;
  if (fault.cutBodyAfter) json["cutBodyAfter"] = *fault.cutBodyAfter;
  if (fault.stallSeconds > 0) json["stallSeconds"] = fault.stallSeconds;
  json["count"] = fault.count;
  // The replace handler substitutes invalid UTF-8 in a text field; the default handler would
  // throw.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Parts appear in the order of the tests below, so a 2 second delay with status 500 reads "delay 2
// s, HTTP 500". The count is not mentioned: a fault that sets nothing else reads "no change".
std::string DescribeFault(const EndpointFault& fault) {
  std::string text;
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (fault.delaySeconds > 0) add("delay " + Seconds(fault.delaySeconds));
  if (fault.resetConnection) add("connection reset");
  if (fault.dropConnection) add("connection dropped");
  if (fault.httpStatus) add("HTTP " + std::to_string(*fault.httpStatus));
  if (fault.serverReturnCode) add("ServerReturnCode " + std::to_string(*fault.serverReturnCode));
  if (fault.body)
    add(fault.body->empty() ? "empty body" : "body of " + std::to_string(fault.body->size()) + " bytes");
  if (fault.contentType) add("Content-Type " + *fault.contentType);
  if (fault.stallSeconds > 0) add("stall " + Seconds(fault.stallSeconds) + " after the headers");
  if (fault.cutBodyAfter) add("body cut after " + std::to_string(*fault.cutBodyAfter) + " bytes");
  return text.empty() ? "no change" : text;
}

}  // namespace trackerdev
