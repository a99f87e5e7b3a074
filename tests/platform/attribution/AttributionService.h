// A small attribution service for the SDK's tests: conversion data and events under /attribution,
// over HTTPS on loopback with a CA made for the test. It records what it received and can be told
// to fail.
#pragma once

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/tracker-dev/Certificates.h"

namespace ck::test {

class AttributionService {
 public:
  struct Received {
    std::string path;
    std::string body;
    std::multimap<std::string, std::string> params;  // form fields
    std::string devKey;
  };

  explicit AttributionService(const std::filesystem::path& directory) : _directory(directory) {
    using trackerdev::Certificates;
    auto authority = Certificates::MakeAuthority("attribution test CA");
    auto server = Certificates::MakeServer(*authority, Certificates::LoopbackServerSpec());
    std::filesystem::create_directories(directory);
    trackerdev::WriteTextFile(CaFile(), authority->certificatePem, false);
    trackerdev::WriteTextFile(directory / "server.pem", server->certificatePem, false);
    trackerdev::WriteTextFile(directory / "server-key.pem", server->privateKeyPem, true);
    Start();
  }
  ~AttributionService() { Stop(); }

  // Binds the same port again after Stop when it had one.
  void Start() {
    _server = std::make_unique<httplib::SSLServer>((_directory / "server.pem").c_str(),
                                                   (_directory / "server-key.pem").c_str());
    // One request per connection, so that stopping never waits for an idle kept-alive one.
    _server->set_keep_alive_max_count(1);
    _server->Post("/attribution/conversion-data",
                  [this](const httplib::Request& request, httplib::Response& response) {
                    Record(request);
                    if (Refuses(response)) return;
                    if (std::string set = ConversionData(); !set.empty()) {
                      response.set_content(set, "application/json");
                      return;
                    }
                    nlohmann::ordered_json answer{{"af_status", "Organic"}};
                    {
                      std::lock_guard lock(_mutex);
                      const std::string device = request.get_param_value("device_id");
                      answer["is_first_launch"] = _seenDevices.insert(device).second;
                    }
                    answer["install_time"] = "2024-05-01 10:00:00.000";
                    response.set_content(answer.dump(), "application/json");
                  });
    _server->Post("/attribution/events",
                  [this](const httplib::Request& request, httplib::Response& response) {
                    Record(request);
                    if (Refuses(response)) return;
                    response.set_content(R"({"status":"ok"})", "application/json");
                  });
    _port = _port == 0 ? _server->bind_to_any_port("127.0.0.1")
                       : (_server->bind_to_port("127.0.0.1", _port) ? _port : 0);
    _thread = std::thread([this] { _server->listen_after_bind(); });
    while (!_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  void Stop() {
    if (!_server) return;
    _server->stop();
    if (_thread.joinable()) _thread.join();
    _server.reset();
  }

  std::string BaseUrl() const { return "https://127.0.0.1:" + std::to_string(_port) + "/attribution"; }
  std::filesystem::path CaFile() const { return _directory / "ca.pem"; }

  // Every request is answered with this status and body instead (0: answer normally).
  void FailWith(int status, std::string body = "service trouble") {
    std::lock_guard lock(_mutex);
    _failStatus = status;
    _failBody = std::move(body);
  }

  // Every device is answered with this conversion data instead (empty: organic, as by default).
  void SetConversionData(std::string json) {
    std::lock_guard lock(_mutex);
    _conversionData = std::move(json);
  }

  std::vector<Received> Requests(const std::string& path) const {
    std::lock_guard lock(_mutex);
    std::vector<Received> found;
    for (const Received& r : _received) {
      if (r.path == path) found.push_back(r);
    }
    return found;
  }

 private:
  void Record(const httplib::Request& request) {
    std::lock_guard lock(_mutex);
    Received received{request.path, request.body, {}, request.get_header_value("X-Dev-Key")};
    for (const auto& [name, value] : request.params) received.params.emplace(name, value);
    _received.push_back(std::move(received));
  }
  std::string ConversionData() const {
    std::lock_guard lock(_mutex);
    return _conversionData;
  }
  bool Refuses(httplib::Response& response) {
    std::lock_guard lock(_mutex);
    if (_failStatus == 0) return false;
    response.status = _failStatus;
    response.set_content(_failBody, "text/plain");
    return true;
  }

  std::filesystem::path _directory;
  std::unique_ptr<httplib::SSLServer> _server;
  std::thread _thread;
  int _port = 0;
  mutable std::mutex _mutex;
  std::vector<Received> _received;
  std::set<std::string> _seenDevices;
  std::string _conversionData;
  int _failStatus = 0;
  std::string _failBody;
};

}  // namespace ck::test
