// What the local tracker reads out of a request, on any bytes: the URL-encoded form and the report
// each endpoint's fields carry, the framing headers of a body, an attribution event and a fault's
// JSON form. Nothing crashes; a form read, encoded and read again gives the same fields, and a fault
// written and read back is the same fault.
//
// The first byte chooses what the rest is: 0 a form (the second byte picks the endpoint), 1 header
// lines ("Name: value"), 2 an attribution event body, 3 a fault's JSON text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/net/HttpForm.h"
#include "tools/tracker-dev/EndpointFault.h"
#include "tools/tracker-dev/RequestReader.h"
#include "tools/tracker-dev/TrackerServer.h"

namespace {

using trackerdev::NamedValues;

void Form(std::string_view input) {
  const auto& endpoints = trackerdev::TrackerServer::Endpoints();
  const std::string& endpoint =
      endpoints[input.empty() ? 0 : static_cast<unsigned char>(input[0]) % endpoints.size()];
  const std::string_view body = input.empty() ? input : input.substr(1);
  const NamedValues fields = trackerdev::ParseForm(body);
  platform::HttpForm encoded;
  for (const auto& [name, value] : fields) {
    encoded.Add(name, value);
    trackerdev::IsSecretFieldName(name);
  }
  ck::fuzz::Check(trackerdev::ParseForm(encoded.Encode()) == fields,
                  "a form read, encoded and read again gives the same fields");
  const trackerdev::Report report = trackerdev::ReadReport(endpoint, fields);
  for (const auto& session : report.sessions) trackerdev::PlayerIdOfSessionKey(session.key);
}

void Headers(std::string_view input) {
  NamedValues headers;
  while (!input.empty()) {
    const size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    const size_t colon = line.find(':');
    headers.emplace_back(std::string(line.substr(0, colon)), colon == std::string_view::npos
                                                                 ? std::string()
                                                                 : std::string(line.substr(colon + 1)));
    trackerdev::IsSecretHeaderName(headers.back().first);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }
  const auto error = trackerdev::BodyFramingError(headers);
  ck::fuzz::Check(!error || !error->empty(), "a framing error says why");
}

void AttributionEvent(std::string_view body) {
  std::string error;
  const auto event = trackerdev::ReadAttributionEvent(body, error);
  ck::fuzz::Check(event || !error.empty(), "a refused event says why");
}

void Fault(std::string_view text) {
  std::string error;
  const auto fault = trackerdev::FaultFromJson(std::string(text), error);
  if (!fault) {
    ck::fuzz::Check(!error.empty(), "a refused fault says why");
    return;
  }
  const std::string written = trackerdev::FaultToJson(*fault);
  const auto reread = trackerdev::FaultFromJson(written, error);
  ck::fuzz::Check(reread.has_value(), "a written fault reads back");
  ck::fuzz::Check(trackerdev::FaultToJson(*reread) == written, "a fault written and read back is the same");
  trackerdev::DescribeFault(*reread);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ck::fuzz::SilenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      Form(rest);
      break;
    case 1:
      Headers(rest);
      break;
    case 2:
      AttributionEvent(rest);
      break;
    default:
      Fault(rest);
      break;
  }
  return 0;
}
