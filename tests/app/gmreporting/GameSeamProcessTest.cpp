// The shipped game's reports reach a real tracker-dev process: the level flow's progress start and
// stop go to the client, and the foreground seconds of a run are reported at its quit (or by the next
// run, from the outbox).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/app/gmreporting/ReportingProcess.h"
#include "tests/support/TempDir.h"

namespace {

using ck::test::ChildProcess;
using ck::test::ChildResult;
using ck::test::Json;

class GameSeamProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(_dir / "key.txt") << "seam-test-key\n"; }

  ChildResult Play(ck::test::TrackerChild& tracker, const std::string& name, std::vector<std::string> extra) {
    std::vector<std::string> arguments{CK_CURVEKICK_BINARY, "--headless",
                                       "--data-dir",        (_dir / "game").string(),
                                       "--secret-key-file", (_dir / "key.txt").string(),
                                       "--game-id",         "9",
                                       "--tracker",         tracker.url,
                                       "--tracker-ca",      tracker.ca};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    ChildProcess game(_dir.Path(), name, arguments);
    return game.Wait(std::chrono::seconds(120));
  }

  ck::test::TempDir _dir;
};

TEST_F(GameSeamProcessTest, AWonLevelAndItsSecondsReachTheTracker) {
  ck::test::TrackerChild tracker(_dir.Path());
  ASSERT_FALSE(tracker.url.empty());
  const ChildResult first = Play(tracker, "first", {"--replay", CK_SOURCE_DIR "/replays/won-level.replay"});
  ASSERT_EQ(first.exitCode, 0) << first.err;

  Json reports = tracker.Reports();
  std::map<std::string, int> steps;  // stepName + status -> runs
  for (const Json& step : reports["progress"])
    steps[step["stepName"].get<std::string>() + std::to_string(step["status"].get<int>())] +=
        step["stepCount"].get<int>();
  EXPECT_EQ(steps, (std::map<std::string, int>{{"GameStart1", 1}, {"L0011", 1}}))
      << reports["progress"].dump();
  for (const Json& step : reports["progress"]) {
    if (step["stepName"] == "L001") {
      EXPECT_GE(step["stepDuration"].get<int>(), 5);  // both sub-levels played
    }
  }

  // The quit made an entry of the run's foreground seconds; the next run sends it if the first could
  // not wait for the answer, and confirms it.
  const ChildResult second = Play(tracker, "second", {"--frames", "300"});  // 5 s at the headless pace
  ASSERT_EQ(second.exitCode, 0) << second.err;
  reports = tracker.Reports();
  ASSERT_FALSE(reports["sessions"].empty()) << reports.dump();
  EXPECT_GE(reports["sessions"][0]["duration"].get<int>(), 10)  // the won-level replay is 15 s long
      << reports["sessions"].dump();
  const std::string key = reports["sessions"][0]["key"];
  bool confirmed = false;
  for (const Json& row : reports["confirmedKeys"]) confirmed = confirmed || row["key"] == key;
  EXPECT_TRUE(confirmed) << reports["confirmedKeys"].dump();
}

}  // namespace
