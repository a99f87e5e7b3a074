// The reporting services on the real client: a host component in the scene builds the facade (which
// makes the services), initializes against the local tracker over HTTPS, and relays the pause, focus
// and quit the test raises through the engine. The preference store is a file in a temporary folder,
// so a "restart" (engine reset, store opened again, host made again) sees what a new process would.
//
// The tracker's game settings are per test (legacy marketing, progress tracking off): a tracker is
// started for each settings text used, on the suite's data folder.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gm/core/GameSettings.h"
#include "gm/core/VelGm.h"
#include "gm/core/VelGmControllerBase.h"
#include "gm/reporting/ReportingServices.h"
#include "gm/reporting/VelGmPlayerProgress.h"
#include "gm/reporting/VelGmReporting.h"
#include "gm/reporting/VelGmSessionReporting.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/device/Device.h"
#include "platform/prefs/Preferences.h"
#include "platform/serial/JsonRecord.h"
#include "tests/gm/core/GmCoreFixture.h"
#include "tests/support/TempDir.h"
#include "tools/tracker-dev/TrackerServer.h"

namespace ck::test {

// The host component with the scene's local settings given by the test.
class TestHost final : public ZintarGM::VelGmControllerBase {
 public:
  explicit TestHost(ZintarGM::GameSettings settings) { _gameSettings = std::move(settings); }
};

class ReportingFixture : public GmCoreFixture {
 protected:
  static constexpr const char* kTrackedSettings =
      R"({"trackProgress":true,"liveTuneEnabled":false,"legacyMarketingEnabled":false})";
  static constexpr const char* kLegacySettings =
      R"({"trackProgress":true,"liveTuneEnabled":false,"legacyMarketingEnabled":true})";
  static constexpr const char* kUntrackedSettings =
      R"({"trackProgress":false,"liveTuneEnabled":false,"legacyMarketingEnabled":false})";

  void SetUp() override {
    GmCoreFixture::SetUp();
    platform::DeviceFacts facts;
    facts.operatingSystem = "Debian GNU/Linux 12 (bookworm)";
    facts.model = "Bench";
    facts.uniqueId = "aaaabbbbccccddddaaaabbbbccccdddd";
    facts.language = platform::SystemLanguage::English;
    facts.applicationVersion = "1.5";
    platform::Device::OverrideFacts(facts);
    platform::Preferences::OpenInDirectory(_prefs.Path());
    ZintarGM::RegisterReportingServices();
    Tracker();  // the default tracker, cleared
  }

  void TearDown() override {
    for (auto& [settings, server] : _otherTrackers) server->Stop();
    _otherTrackers.clear();
    GmCoreFixture::TearDown();
  }

  // A tracker answering initialize with `gameSettings` (started once per text), cleared, and the
  // client pointed at it. The default settings (progress tracked, impressions) use the suite's one.
  trackerdev::TrackerServer& UseTracker(const std::string& gameSettings) {
    auto& slot = _otherTrackers[gameSettings];
    if (!slot) {
      trackerdev::TrackerOptions options;
      options.dataDir = _otherTrackerDir.Path() / std::to_string(_otherTrackers.size());
      options.gameSettings = gameSettings;
      slot = std::make_unique<trackerdev::TrackerServer>(options);
      EXPECT_TRUE(slot->Start());
      slot->ClearRequests();
    }
    _current = slot.get();
    platform::HttpClient::SetDefaultCaFile(slot->CaFile().string());
    return *slot;
  }
  // The tracker the client talks to.
  trackerdev::TrackerServer& Server() { return _current ? *_current : Tracker(); }

  // The host component, created in the scene with these local settings, and frames until the client
  // and the host are initialized.
  void StartClient(ZintarGM::GameSettings local = {}, bool waitForInitialization = true) {
    ZintarGM::VelGmControllerBase::Overrides.trackerUrl = Server().BaseUrl();
    ZintarGM::VelGmControllerBase::Overrides.gameId = 7;
    ZintarGM::VelGmControllerBase::Overrides.secretKey = "s3cret-key";
    platform::GameObject::Create("GM").AddComponent<TestHost>(std::move(local));
    if (!waitForInitialization) return;
    ASSERT_TRUE(StepUntil(
        [] { return ZintarGM::VelGm::IsInitialized() && ZintarGM::VelGmControllerBase::IsInitialized(); }));
    // Past the host's first physics step, so pause and focus are relayed.
    Step(2);
  }

  // What a new process would find: everything class-wide reset, the store opened again from its file.
  void Restart(ZintarGM::GameSettings local = {}, bool waitForInitialization = true) {
    platform::Engine::Reset();
    platform::Preferences::OpenInDirectory(_prefs.Path());
    StartClient(std::move(local), waitForInitialization);
  }

  static ZintarGM::VelGmPlayerProgress& Progress() { return *ZintarGM::VelGm::PlayerProgress(); }
  static ZintarGM::VelGmReporting& Reporting() { return *ZintarGM::VelGm::Reporting(); }
  static ZintarGM::VelGmSessionReporting& Sessions() { return Reporting().SessionReporting(); }

  std::vector<trackerdev::ReceivedRequest> Requests(const std::string& endpoint) {
    return Server().Requests(endpoint);
  }
  // Frames until the tracker has received `count` requests of `endpoint` and their answers are in.
  bool StepUntilRequests(const std::string& endpoint, std::size_t count, double realLimit = 15) {
    return StepUntil(
        [&] { return Requests(endpoint).size() >= count && platform::HttpClient::InFlightCount() == 0; },
        realLimit);
  }
  // Frames (fake time only) while nothing is in flight, then until the answers of what is are in.
  void Settle() {
    StepUntil([] { return platform::HttpClient::InFlightCount() == 0; });
    Step(2);
  }

  // Error lines containing `fragment`.
  std::size_t Errors(std::string_view fragment) const {
    std::size_t count = 0;
    for (const std::string& text : log->Texts(platform::LogChannel::Error))
      if (text.find(fragment) != std::string::npos) ++count;
    return count;
  }

  static std::string Stored(const char* key) { return platform::Preferences::GetString(key, "<absent>"); }

  // The names of a request's fields, in posted order.
  static std::vector<std::string> FieldNames(const trackerdev::ReceivedRequest& request) {
    std::vector<std::string> names;
    for (const auto& [name, value] : request.fields) names.push_back(name);
    return names;
  }
  static std::string Field(const trackerdev::ReceivedRequest& request, const char* name) {
    const std::string* value = request.Field(name);
    return value ? *value : "<absent>";
  }

  static trackerdev::EndpointFault ReturnCodeFault(int code, int count = 1) {
    trackerdev::EndpointFault fault;
    fault.serverReturnCode = code;
    fault.count = count;
    return fault;
  }

 private:
  TempDir _prefs;
  std::map<std::string, std::unique_ptr<trackerdev::TrackerServer>> _otherTrackers;
  trackerdev::TrackerServer* _current = nullptr;
  static inline TempDir _otherTrackerDir;
};

}  // namespace ck::test
