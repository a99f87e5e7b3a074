// The attribution service the SDK's tests talk to: tracker-dev's, in this process, over HTTPS on
// loopback with the CA it makes. A thin view for the tests: what it received under /attribution, a
// failure set on both of its endpoints, conversion data set for this install, and stopping and
// starting it again on the same port and data (a service that goes away and comes back).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/attribution/AttributionSdk.h"
#include "tools/tracker-dev/TrackerServer.h"

namespace ck::test {

class AttributionService {
 public:
  struct Received {
    std::string path;  // "/attribution/conversion-data" or "/attribution/events"
    std::string body;
    std::multimap<std::string, std::string> params;  // form fields
    std::string devKey;                              // the X-Dev-Key header
  };

  explicit AttributionService(std::filesystem::path directory) : _directory(std::move(directory)) { Start(); }
  ~AttributionService() { Stop(); }

  // Serves again (on the port it had), with the failure set before.
  void Start() {
    if (_server && _server->IsRunning()) return;
    trackerdev::TrackerOptions options;
    options.dataDir = _directory;
    options.port = _port;
    _server = std::make_unique<trackerdev::TrackerServer>(options);
    ASSERT_TRUE(_server->Start());
    _port = _server->Port();
    ApplyFailure();
  }
  void Stop() {
    if (_server) _server->Stop();
  }

  std::string BaseUrl() const { return _server->AttributionUrl(); }
  std::filesystem::path CaFile() const { return _server->CaFile(); }

  // Every request is answered with this status and body instead; 0 answers normally again.
  void FailWith(int status, std::string body = "service trouble") {
    _failStatus = status;
    _failBody = std::move(body);
    ApplyFailure();
  }

  // This install (the SDK's device id in the current preference store) is answered with `json`.
  void SetConversionData(const std::string& json) {
    EXPECT_TRUE(_server->SetConversionData(platform::AttributionSdk::GetDeviceId(), json));
  }

  // The names of the events the service accepted and stored, in the order received.
  std::vector<std::string> StoredEventNames() const {
    std::vector<std::string> names;
    for (const auto& event : _server->Store().AttributionEvents()) names.push_back(event.value.eventName);
    return names;
  }

  std::vector<Received> Requests(const std::string& path) const {
    std::vector<Received> found;
    for (const auto& request : _server->Requests(path.substr(1))) {
      Received received{path, request.body, {}, {}};
      for (const auto& [name, value] : request.fields) received.params.emplace(name, value);
      if (const std::string* key = request.Header("X-Dev-Key")) received.devKey = *key;
      found.push_back(std::move(received));
    }
    return found;
  }

 private:
  void ApplyFailure() {
    if (!_server) return;
    for (const std::string& endpoint : trackerdev::TrackerServer::AttributionEndpoints()) {
      if (_failStatus == 0) {
        _server->ClearFault(endpoint);
        continue;
      }
      trackerdev::EndpointFault fault;
      fault.httpStatus = _failStatus;
      fault.body = _failBody;
      _server->SetFault(endpoint, fault);
    }
  }

  std::filesystem::path _directory;
  std::unique_ptr<trackerdev::TrackerServer> _server;
  int _port = 0;
  int _failStatus = 0;
  std::string _failBody;
};

}  // namespace ck::test
