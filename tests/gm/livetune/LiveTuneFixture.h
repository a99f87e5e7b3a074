// The live tune as the game meets it: the GM host component on a scene object (which makes the
// facade and, through it, the live tune), the local tracker in this process over HTTPS answering
// the initialization, a manual clock whose frame length sets the frame rate the sampler measures,
// a preference store on a temporary file and every client line captured.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "gm/core/VelGm.h"
#include "gm/core/VelGmController.h"
#include "gm/livetune/VelGmLiveTune.h"
#include "gm/log/VelLog.h"
#include "platform/core/GameObject.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene3d/Screen.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempDir.h"
#include "tools/tracker-dev/TrackerServer.h"

namespace ck::test {

class LiveTuneFixture : public EngineFixture {
 protected:
  using LiveTune = ZintarGM::VelGmLiveTune;

  void SetUp() override {
    EngineFixture::SetUp();
    ZintarLog::VelLog::IsDebugModeOn = true;
    platform::Device::ResetOverrides();
    platform::Device::OverrideReachability(platform::Reachability::ReachableViaLocalAreaNetwork);
    platform::Preferences::OpenInDirectory(_prefsDir.Path());
    log = std::make_unique<platform::LogCapture>();
    LiveTune::Register();
  }

  void TearDown() override {
    EngineFixture::TearDown();
    if (_tracker) _tracker->Stop();
    platform::HttpClient::SetDefaultCaFile({});
    platform::Preferences::SetStore(nullptr);
    platform::Device::ResetOverrides();
    ZintarLog::VelLog::IsDebugModeOn = false;
    log.reset();
  }

  // The tracker with these members added to its initialize answer ("qualitySetting", ...).
  trackerdev::TrackerServer& StartTracker(
      const std::string& initializeExtras = "{}",
      const std::string& gameSettings = trackerdev::kDefaultGameSettings) {
    if (_tracker) _tracker->Stop();
    trackerdev::TrackerOptions options;
    options.dataDir = _trackerDir.Path();
    options.initializeExtras = initializeExtras;
    options.gameSettings = gameSettings;
    _tracker = std::make_unique<trackerdev::TrackerServer>(options);
    EXPECT_TRUE(_tracker->Start());
    return *_tracker;
  }
  trackerdev::TrackerServer& Tracker() { return *_tracker; }

  // Puts the host in the scene and runs frames of 1 / `fps` s until the live tune has applied its
  // starting setting (and any quick tune has measured), as after the start of the game.
  void Boot(double fps = 64) {
    ZintarGM::VelGmControllerBase::Overrides = {Tracker().BaseUrl(), 7, "s3cret-key"};
    platform::HttpClient::SetDefaultCaFile(Tracker().CaFile().string());
    platform::GameObject::Create("GM").AddComponent<ZintarGames::VelGmController>();
    ASSERT_TRUE(StepUntil([] { return ZintarGM::VelGm::IsInitialized(); }, fps));
    ASSERT_NE(LiveTune::Instance(), nullptr);
    // The configuration is loaded one physics step after initialization; a quick tune then samples.
    Step(3, 1.0 / fps);
    ASSERT_TRUE(StepUntil([] { return !LiveTune::Instance()->IsSampling(); }, fps));
  }

  LiveTune& Tune() { return *LiveTune::Instance(); }

  // One snapshot of a second measured at `fps`, then the frames until it has been taken.
  void SnapshotAt(double fps) {
    Tune().TakeSnapshot(1);
    ASSERT_TRUE(StepUntil([] { return !LiveTune::Instance()->IsSampling(); }, fps));
  }

  // Frames of 1 / `fps` s until `done`; real time passes too while an exchange is in flight.
  bool StepUntil(const std::function<bool()>& done, double fps = 60, double realLimit = 15) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realLimit);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Step(1, 1.0 / fps);
      if (platform::HttpClient::InFlightCount() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Lets routines that were just started send their exchanges, and those exchanges end.
  void Settle() {
    Step(3);
    ASSERT_TRUE(StepUntil([] { return platform::HttpClient::InFlightCount() == 0; }));
  }

  bool Logged(std::string_view fragment) const { return log->Contains(fragment); }

  std::unique_ptr<platform::LogCapture> log;

 private:
  TempDir _prefsDir;
  TempDir _trackerDir;
  std::unique_ptr<trackerdev::TrackerServer> _tracker;
};

}  // namespace ck::test
