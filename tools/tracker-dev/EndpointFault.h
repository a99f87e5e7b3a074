// A fault the local tracker injects into the answers of one endpoint, and its JSON form (the one
// POST /dev/faults/NAME and the dashboard's fault form send).
#pragma once

#include <optional>
#include <string>

namespace trackerdev {

struct EndpointFault {
  std::optional<int> httpStatus;           // instead of 200
  std::optional<std::string> body;         // instead of the whole JSON answer
  std::optional<int> serverReturnCode;     // instead of 0 in the JSON answer
  double delaySeconds = 0;                 // before answering (or dropping)
  bool dropConnection = false;             // close the connection without an answer
  int count = -1;                          // how many requests it applies to; -1 until cleared
  std::optional<std::string> contentType;  // instead of application/json ("text/html" for a page)
  bool resetConnection = false;            // end the connection with a TCP reset instead of an answer
  // Send the status line, the headers (with the whole answer's Content-Length) and this many bytes of
  // the body, then close the connection.
  std::optional<int> cutBodyAfter;
  double stallSeconds = 0;  // after the status line and the headers, wait this long before the body
};

// Ranges a fault's values must keep.
constexpr int kMinFaultStatus = 100;
constexpr int kMaxFaultStatus = 599;
constexpr double kMaxFaultSeconds = 3600;
constexpr int kMaxFaultCount = 1000000;

// Reads a fault from its JSON object form; nothing, with a message naming the field and its range in
// `error`, when the text is not an object, has an unknown member, a value of the wrong kind or out
// of range, or asks for both a dropped and a reset connection.
std::optional<EndpointFault> FaultFromJson(const std::string& text, std::string& error);
// The JSON object form of a fault (only the members that differ from no fault).
std::string FaultToJson(const EndpointFault& fault);
// A short text for people: "HTTP 500, delay 2 s".
std::string DescribeFault(const EndpointFault& fault);

}  // namespace trackerdev
