// The shipped game's reports reach a real tracker-dev process: the level flow's progress start and
// stop go to the client, and the foreground seconds of a run are reported at its quit (or by the next
// run, from the outbox).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "tests/app/gmreporting/ReportingProcess.h"
#include "tests/support/TempDir.h"

namespace {

using ck::test::ChildProcess;
using ck::test::ChildResult;
using ck::test::Json;

// The duration of the last session entry a run's debug log says it made.
std::optional<int> LastNewEntrySeconds(const std::string& log) {
  static const std::regex kEntry("NewSessionData: Duration: ([0-9]+)");
  std::optional<int> seconds;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), kEntry); it != std::sregex_iterator(); ++it)
    seconds = std::stoi((*it)[1].str());
  return seconds;
}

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
  const ChildResult first =
      Play(tracker, "first", {"--replay", CK_SOURCE_DIR "/replays/won-level.replay", "--log-level", "debug"});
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
  // not wait for the answer, and confirms it. The foreground clock starts once the client has its
  // settings from the tracker, and an unpaced replay's clock runs ahead of the wall clock meanwhile, so
  // the entry holds the replay's 15 s less the seconds it played before that.
  const std::optional<int> quitSeconds = LastNewEntrySeconds(first.out + first.err);
  ASSERT_TRUE(quitSeconds) << "the first run made no session entry:\n" << first.err;
  EXPECT_GE(*quitSeconds, 1);
  EXPECT_LE(*quitSeconds, 15);
  const ChildResult second = Play(tracker, "second", {"--frames", "300"});  // 5 s at the headless pace
  ASSERT_EQ(second.exitCode, 0) << second.err;
  reports = tracker.Reports();
  ASSERT_FALSE(reports["sessions"].empty()) << reports.dump();
  EXPECT_EQ(reports["sessions"][0]["duration"].get<int>(), *quitSeconds) << reports["sessions"].dump();
  const std::string key = reports["sessions"][0]["key"];
  bool confirmed = false;
  for (const Json& row : reports["confirmedKeys"]) confirmed = confirmed || row["key"] == key;
  EXPECT_TRUE(confirmed) << reports["confirmedKeys"].dump();
}

}  // namespace
