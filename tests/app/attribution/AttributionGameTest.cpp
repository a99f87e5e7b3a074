// The game's attribution events through the real scene: the bridge in SampleScene starts the SDK,
// the first session is reported once per install, saving the player level reports the levels reached
// (1 and the milestones 2, 3 and 5), events wait out an unreachable service and a restart, and the
// developer key is in no log line.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/GmClientSeam.h"
#include "game/flow/PlayerStat.h"
#include "gm/log/VelLog.h"
#include "gm/reporting/VelGMAppsFlyerController.h"
#include "platform/attribution/AttributionSdk.h"
#include "platform/log/Log.h"
#include "tests/platform/attribution/AttributionService.h"
#include "tests/support/GameHarness.h"

namespace {

using ZintarGMAppsFlyer::VelGMAppsFlyerController;

class AttributionGameTest : public ::testing::Test {
 protected:
  void SetUp() override { ZintarLog::VelLog::IsDebugModeOn = true; }
  void TearDown() override { ZintarLog::VelLog::IsDebugModeOn = false; }

  // A start of the game: the command line's attribution URL, the client's seam, the scene.
  void Launch() {
    platform::AttributionSettings settings;
    settings.baseUrl = service.BaseUrl();
    settings.caFile = service.CaFile().string();
    settings.retrySeconds = 10;
    platform::AttributionSdk::Configure(settings);
    curvekick::GmClientSeam::Install();
    ASSERT_TRUE(game.Boot());
  }

  // Frames of the game until `done`, letting real time pass for the service's answers.
  bool RunUntil(const std::function<bool()>& done, double realSeconds = 15) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      game.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  std::vector<std::string> EventNames() {
    std::vector<std::string> names;
    for (const auto& received : service.Requests("/attribution/events")) {
      names.push_back(nlohmann::json::parse(received.body)["event_name"]);
    }
    return names;
  }
  // The levels reported, each once, in the order first reported. (Every save while the stats still
  // show level 1 reports level 1 again; the game's pause and quit saves make several.)
  static std::vector<std::string> LevelEvents(const std::vector<std::string>& names) {
    std::vector<std::string> levels;
    for (const auto& name : names) {
      if (name.starts_with("level_reached_") &&
          std::find(levels.begin(), levels.end(), name) == levels.end()) {
        levels.push_back(name);
      }
    }
    return levels;
  }

  // Wins main levels as the level flow does: the stats' level goes up and is saved.
  static void WinMainLevels(int count) {
    PlayerStat& stat = PlayerStat::Instance();
    for (int i = 0; i < count; ++i) {
      stat.playerLevel += 1;
      stat.SavePlayerLevel(stat.playerLevel);
    }
  }

  platform::LogCapture log;
  ck::test::GameHarness game;
  ck::test::TempDir serviceDir;
  ck::test::AttributionService service{serviceDir.Path()};
};

TEST_F(AttributionGameTest, LevelsReachedAndTheFirstSessionReachTheServiceFromTheGamesOwnSaves) {
  Launch();
  ASSERT_TRUE(game.WaitForClearScreen());
  ASSERT_NE(VelGMAppsFlyerController::Instance(), nullptr) << "SampleScene holds the bridge";
  ASSERT_TRUE(RunUntil([this] { return !service.Requests("/attribution/conversion-data").empty(); }));

  game.RaisePause(true);  // saves the stats at level 1
  game.RaisePause(false);
  WinMainLevels(5);  // levels 2 to 6
  ASSERT_TRUE(RunUntil([] { return platform::AttributionSdk::QueuedEventCount() == 0; }));
  ASSERT_TRUE(RunUntil([this] { return LevelEvents(EventNames()).size() >= 4; }));
  game.Step(30);
  const auto names = EventNames();
  EXPECT_EQ(LevelEvents(names), (std::vector<std::string>{"level_reached_1", "level_reached_2",
                                                          "level_reached_3", "level_reached_5"}));
  EXPECT_EQ(std::count(names.begin(), names.end(), "FirstSession"), 1);
  EXPECT_EQ(service.StoredEventNames(), names) << "every event was accepted as the service reads events";

  // The same install started again: no second first session.
  game.Kill();
  Launch();
  ASSERT_TRUE(RunUntil([this] { return service.Requests("/attribution/conversion-data").size() >= 2; }));
  game.RunSeconds(2.0);
  ASSERT_TRUE(RunUntil([] { return platform::AttributionSdk::QueuedEventCount() == 0; }));
  const auto after = EventNames();
  EXPECT_EQ(std::count(after.begin(), after.end(), "FirstSession"), 1);

  for (const auto& line : log.Lines()) {
    EXPECT_EQ(line.text.find(VelGMAppsFlyerController::kDefaultDevToken), std::string::npos) << line.text;
  }
  EXPECT_TRUE(log.Contains("[VelGMAppsFlyerController]")) << "the bridge's debug lines were written";
}

TEST_F(AttributionGameTest, EventsQueuedWhileTheServiceIsDownArriveAfterARestart) {
  service.Stop();
  Launch();
  ASSERT_TRUE(game.WaitForClearScreen());
  WinMainLevels(2);  // levels 2 and 3
  ASSERT_TRUE(RunUntil([this] { return log.Contains(platform::LogChannel::Warning, "was not accepted"); }));
  game.RunSeconds(1.0);
  EXPECT_GE(platform::AttributionSdk::QueuedEventCount(), 3u) << "the first session and two levels";

  game.Kill();  // the process ends with the events still queued
  service.Start();
  Launch();
  ASSERT_TRUE(RunUntil([] { return platform::AttributionSdk::QueuedEventCount() == 0; }));
  const auto names = EventNames();
  EXPECT_EQ(LevelEvents(names), (std::vector<std::string>{"level_reached_2", "level_reached_3"}));
  EXPECT_EQ(std::count(names.begin(), names.end(), "FirstSession"), 1);
}

}  // namespace
