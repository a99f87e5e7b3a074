// `curvekick --headless --tune-quality` against a tracker-dev process whose initialization answer
// turns live tuning on and starts the game at quality 4: the run settles on a level, stores it,
// reports it once, and draws the scene at that level's resolution; the next run starts with it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <regex>

#include "platform/prefs/PreferenceStore.h"
#include "tests/app/gmclient/ChildProcess.h"
#include "tests/support/TempDir.h"

using ck::test::ChildProcess;
using ck::test::ChildResult;
using Json = nlohmann::json;

namespace {

// Runs the game binary twice against one tracker process and compares three records of the same
// tuned level: the game's log, its preference file and the tracker's request listing. StartTracker
// has to come first, because TuningRun and Listing connect with the address, port and CA path it
// reads from the tracker's output. Both runs use the same data directory, so the second starts
// from what the first stored. The tracker lives through both, so its listing adds up over the
// runs.
constexpr const char* kFinished = "Quality tuning finished: level ";

class TuneQualityProcessTest : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of the statement, so the key is on disk before a game
  // process is given its path.
  void SetUp() override { std::ofstream(_dir / "key.txt") << "tune-process-secret\n"; }

  void StartTracker() {
    _tracker = std::make_unique<ChildProcess>(
        _dir.Path(), "tracker",
        std::vector<std::string>{CK_TRACKER_DEV_BINARY, "--port", "0", "--data-dir",
                                 (_dir / "tracker").string(), "--initialize-extras",
                                 R"({"qualitySetting":4})"});
    ASSERT_TRUE(_tracker->WaitFor("tracker-dev: CA file ", false, std::chrono::seconds(30)))
        << _tracker->Err();
    // The match results point into this string, so it needs a name and has to outlive both
    // searches.
    const std::string out = _tracker->Out();
    std::smatch match;
    ASSERT_TRUE(
        std::regex_search(out, match, std::regex("serving (https://127\\.0\\.0\\.1:(\\d+)/tracker)")));
    _url = match[1];
    _port = std::stoi(match[2]);
    ASSERT_TRUE(std::regex_search(out, match, std::regex("CA file (\\S+)")));
    _ca = match[1];
  }

  Json Listing(const std::string& endpoint) {
    httplib::SSLClient client("127.0.0.1", _port);
    client.set_ca_cert_path(_ca.c_str());
    client.enable_server_certificate_verification(true);
    auto response = client.Get("/dev/requests?endpoint=" + endpoint);
    if (!response || response->status != 200) {
      ADD_FAILURE() << "no listing from the tracker";
      // An empty array lets the caller go on to size() after the failure is recorded.
      return Json::array();
    }
    Json listing = Json::parse(response->body);
    return listing.is_array() ? listing : listing.value("requests", Json::array());
  }

  // A tuning run until it says it has finished, then asked to quit like an interrupt would.
  ChildResult TuningRun(const std::string& name) {
    ChildProcess game(_dir.Path(), name,
                      {CK_CURVEKICK_BINARY, "--headless", "--tune-quality", "--data-dir",
                       (_dir / "data").string(), "--secret-key-file", (_dir / "key.txt").string(),
                       "--game-id", "9", "--tracker", _url, "--tracker-ca", _ca});
    // A check that does not return: after a timeout the game is still signalled and waited for,
    // and the caller gets its log.
    EXPECT_TRUE(game.WaitFor(kFinished, true, std::chrono::seconds(120))) << game.Err();
    game.Signal(SIGTERM);
    return game.Wait();
  }

  struct Finished {
    // Stays -1 when the log has no matching line, which the test's lower bound of 1 then rejects.
    int level = -1;
    int renderWidth = 0, renderHeight = 0, width = 0, height = 0;
    double scale = 0;
  };
  static Finished Parse(const std::string& log) {
    Finished finished;
    std::smatch match;
    // Begins with the same words as kFinished, so the two change together. Level 7, for instance,
    // reads 450 x 800 of 540 x 960 at a scale near 0.833, as (7 + 8) / 18 is 0.833.
    const std::regex line(
        "Quality tuning finished: level (\\d+); the scene is drawn at (\\d+) x (\\d+) of the (\\d+) x (\\d+) "
        "picture \\(render scale ([0-9.]+)\\)");
    if (!std::regex_search(log, match, line)) return finished;
    finished.level = std::stoi(match[1]);
    finished.renderWidth = std::stoi(match[2]);
    finished.renderHeight = std::stoi(match[3]);
    finished.width = std::stoi(match[4]);
    finished.height = std::stoi(match[5]);
    finished.scale = std::stod(match[6]);
    return finished;
  }

  static std::string Field(const Json& request, const std::string& name) {
    for (const Json& field : request["fields"]) {
      if (field["name"] == name) return field["value"];
    }
    return "<absent>";
  }

  // Declared before the tracker so that it is destroyed after it: the tracker's data lies in this
  // directory.
  ck::test::TempDir _dir;
  std::unique_ptr<ChildProcess> _tracker;
  std::string _url, _ca;
  int _port = 0;
};

TEST_F(TuneQualityProcessTest, SettlesStoresReportsOnceAndDrawsTheLevelsResolution) {
  StartTracker();
  const ChildResult first = TuningRun("first");
  EXPECT_EQ(first.exitCode, 0) << first.err;
  const Finished tuned = Parse(first.err);
  ASSERT_GE(tuned.level, 1) << first.err;
  ASSERT_LE(tuned.level, 10);

  // The scene is drawn at (level + 8) / 18 of the picture, which keeps its size.
  const double multiplier = (tuned.level + 8) / 18.0;
  EXPECT_EQ(tuned.width, 540);
  EXPECT_EQ(tuned.height, 960);
  EXPECT_EQ(tuned.renderWidth, static_cast<int>(std::nearbyint(540 * multiplier)));
  // Widths come out whole, 30 for each step, but heights need the rounding: level 6 gives 960 * 14
  // / 18 = 746.67, so 747.
  EXPECT_EQ(tuned.renderHeight, static_cast<int>(std::nearbyint(960 * multiplier)));
  EXPECT_NEAR(tuned.scale, multiplier, 0.001);

  {
    // The block ends this store's life before the second run uses the same file. The default of -1
    // cannot be mistaken for a level.
    platform::PreferenceStore store(_dir / "data" / "preferences.sqlite");
    EXPECT_EQ(store.GetInt("qualitySetting", -1), tuned.level);
  }
  Json reports = Listing("performance");
  ASSERT_EQ(reports.size(), 1u) << reports.dump();
  EXPECT_EQ(Field(reports[0], "qualitySetting"), std::to_string(tuned.level));
  EXPECT_NE(Field(reports[0], "initialFps"), "<absent>");
  EXPECT_NE(Field(reports[0], "finalFps"), "<absent>");

  // The next run starts with the stored level: settled at once, nothing reported again.
  const ChildResult second = TuningRun("second");
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(Parse(second.err).level, tuned.level);
  EXPECT_EQ(Listing("performance").size(), 1u);
}

}  // namespace
