// The client core on the frame loop with a manual clock, a preference store on a temporary file, a
// device whose reachability the test sets, every client log line captured, and (on demand) the local
// tracker in this process over HTTPS.
//
// Frames move the manual clock by 1/60 s; while an exchange is in flight the test also lets real
// time pass (the tracker answers in real time), so timed waits of the client cost no real time but
// answers still arrive.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gm/core/InitializationStatus.h"
#include "gm/core/VelGm.h"
#include "gm/log/VelLog.h"
#include "gm/utils/InternetConnectionController.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/prefs/Preferences.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempDir.h"
#include "tools/tracker-dev/TrackerServer.h"

namespace ck::test {

class GmCoreFixture : public EngineFixture {
 protected:
  static constexpr double kFrame = 1.0 / 60;

  void SetUp() override {
    EngineFixture::SetUp();
    ZintarLog::VelLog::IsDebugModeOn = true;
    platform::Device::ResetOverrides();
    SetOnline(true);
    platform::Preferences::OpenInDirectory(_prefsDir.Path());
    log = std::make_unique<platform::LogCapture>();
    statuses.clear();
    _statusSubscription = ZintarGM::VelGm::StatusChanged.SubscribeScoped(
        [this](ZintarGM::InitializationStatus status) { statuses.push_back(status); });
  }

  void TearDown() override {
    _statusSubscription.Release();
    EngineFixture::TearDown();
    platform::HttpClient::AbortAll();
    platform::HttpClient::SetDefaultCaFile({});
    platform::Preferences::SetStore(nullptr);
    platform::Device::ResetOverrides();
    ZintarLog::VelLog::IsDebugModeOn = false;
    log.reset();
  }

  static void SetOnline(bool online) {
    platform::Device::OverrideReachability(online ? platform::Reachability::ReachableViaLocalAreaNetwork
                                                  : platform::Reachability::NotReachable);
  }

  // The tracker of the whole suite (started on first use), with its faults and requests cleared.
  trackerdev::TrackerServer& Tracker() {
    if (!_tracker) {
      trackerdev::TrackerOptions options;
      options.dataDir = _trackerDir.Path();
      _tracker = std::make_unique<trackerdev::TrackerServer>(options);
      EXPECT_TRUE(_tracker->Start());
    }
    if (!_trackerPrepared) {
      _tracker->ClearFaults();
      _tracker->ClearRequests();
      _trackerPrepared = true;
    }
    platform::HttpClient::SetDefaultCaFile(_tracker->CaFile().string());
    ZintarGM::VelGm::VelGmTrackerUrl = _tracker->BaseUrl();
    return *_tracker;
  }

  static trackerdev::EndpointFault StatusFault(int httpStatus, int count = 1) {
    trackerdev::EndpointFault fault;
    fault.httpStatus = httpStatus;
    fault.count = count;
    return fault;
  }
  static trackerdev::EndpointFault BodyFault(std::string body, int count = 1) {
    trackerdev::EndpointFault fault;
    fault.body = std::move(body);
    fault.count = count;
    return fault;
  }
  static trackerdev::EndpointFault DelayFault(double seconds, int count = 1) {
    trackerdev::EndpointFault fault;
    fault.delaySeconds = seconds;
    fault.count = count;
    return fault;
  }

  // Frames of 1/60 s until `done` holds; each frame also waits up to 1 ms of real time so that the
  // tracker's answers come in. False after `realLimit` seconds of real time.
  bool StepUntil(const std::function<bool()>& done, double realLimit = 15) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realLimit);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Step(1, kFrame);
      if (platform::HttpClient::InFlightCount() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Fake time only: `seconds` of frames, without waiting for anything.
  void StepSeconds(double seconds) { Step(static_cast<int>(seconds / kFrame + 0.5), kFrame); }

  bool StepUntilStatus(ZintarGM::InitializationStatus status, double realLimit = 15) {
    return StepUntil([status] { return ZintarGM::VelGm::Status() == status; }, realLimit);
  }

  // Whether some captured line contains `fragment`.
  bool Logged(std::string_view fragment) const { return log->Contains(fragment); }

  std::unique_ptr<platform::LogCapture> log;
  std::vector<ZintarGM::InitializationStatus> statuses;

 private:
  TempDir _prefsDir;
  platform::Subscription _statusSubscription;
  bool _trackerPrepared = false;
  static inline TempDir _trackerDir;
  static inline std::unique_ptr<trackerdev::TrackerServer> _tracker;
};

}  // namespace ck::test
