// The shipped game registering with a real tracker-dev process: what the tracker receives, what the
// game's log says, the device kept across runs, offline and unanswered starts, and make run's script.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "tests/app/gmclient/ChildProcess.h"
#include "tests/support/TempDir.h"

using ck::test::ChildProcess;
using ck::test::ChildResult;
using Json = nlohmann::json;

namespace {

// A distinctive value, so that a plain substring search over logs and listings is enough to show
// it is absent. SetUp writes it to key.txt, and the game's command line carries only that file's
// path.
constexpr const char* kSecret = "process-test-secret-5e9a1c";
constexpr const char* kRegistered = "GM client: registered with the tracker at ";

// Each test gets its own temporary folder holding a key file and a place for the game's data.
// StartTracker fills _url, _ca and _port; GameArguments and Listing read them, so it has to run
// before either when a tracker is wanted. While _url and _ca are empty, the game is started
// without the tracker options.
class GmClientProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // child process can read it.
    std::ofstream(_dir / "key.txt") << kSecret << "\n";
    // Every run within a test gets this same path, which is what lets a second run find what the
    // first one stored.
    _dataDir = _dir / "game-data";
  }

  // A tracker-dev child on a free port; its URL and CA file come from what it prints.
  void StartTracker() {
    _tracker =
        std::make_unique<ChildProcess>(_dir.Path(), "tracker",
                                       std::vector<std::string>{CK_TRACKER_DEV_BINARY, "--port", "0",
                                                                "--data-dir", (_dir / "tracker").string()});
    ASSERT_TRUE(_tracker->WaitFor("tracker-dev: CA file ", false, std::chrono::seconds(30)))
        << _tracker->Err();
    // Kept in a named string because the match holds iterators into it; it must outlive every use
    // of `match` below.
    const std::string out = _tracker->Out();
    std::smatch match;
    ASSERT_TRUE(
        std::regex_search(out, match, std::regex("serving (https://127\\.0\\.0\\.1:(\\d+)/tracker)")));
    _url = match[1];
    _port = std::stoi(match[2]);
    ASSERT_TRUE(std::regex_search(out, match, std::regex("CA file (\\S+)")));
    _ca = match[1];
  }

  // The tracker's listing of received requests (secret keys masked), through its own HTTPS.
  Json Listing(const std::string& endpoint) {
    httplib::SSLClient client("127.0.0.1", _port);
    client.set_ca_cert_path(_ca.c_str());
    // The certificate is checked against the tracker's own CA file, so a listing also shows that
    // the printed file fits the running server.
    client.enable_server_certificate_verification(true);
    auto response = client.Get("/dev/requests?endpoint=" + endpoint);
    if (!response || response->status != 200) {
      // ASSERT macros cannot be used in a function that returns a value, so the failure is
      // recorded and an empty array lets the caller carry on.
      ADD_FAILURE() << "no listing from the tracker";
      return Json::array();
    }
    Json listing = Json::parse(response->body);
    // Takes either a bare array or an object with a "requests" array; an object without one counts
    // as no requests.
    return listing.is_array() ? listing : listing.value("requests", Json::array());
  }

  std::vector<std::string> GameArguments(std::vector<std::string> extra) {
    std::vector<std::string> arguments = {
        CK_CURVEKICK_BINARY,         "--headless", "--data-dir", _dataDir.string(), "--secret-key-file",
        (_dir / "key.txt").string(), "--game-id",  "9"};
    if (!_url.empty()) arguments.insert(arguments.end(), {"--tracker", _url});
    if (!_ca.empty()) arguments.insert(arguments.end(), {"--tracker-ca", _ca});
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  }

  // A game run until it has registered, then asked to quit (SIGTERM) like an interrupt would.
  ChildResult RunUntilRegistered(const std::string& name) {
    ChildProcess game(_dir.Path(), name, GameArguments({"--log-level", "debug"}));
    // A failed wait is recorded but does not return, so the game is still signalled and waited
    // for. No frame limit is given, so the signal is what ends a normal run.
    EXPECT_TRUE(game.WaitFor(kRegistered, true)) << game.Err();
    game.Signal(SIGTERM);
    return game.Wait();
  }

  // Gives the digits of the first match, "42" for "player id 42", or an empty string when the log
  // has none.
  static std::string PlayerIdIn(const std::string& log) {
    std::smatch match;
    return std::regex_search(log, match, std::regex("player id (\\d+)")) ? std::string(match[1])
                                                                         : std::string();
  }

  // Declared before _tracker so that it is destroyed after it: the child object goes before the
  // folder it works in.
  ck::test::TempDir _dir;
  std::filesystem::path _dataDir;
  std::unique_ptr<ChildProcess> _tracker;
  std::string _url;
  std::string _ca;
  int _port = 0;
};

std::string Field(const Json& request, const std::string& name) {
  for (const Json& field : request["fields"]) {
    if (field["name"] == name) return field["value"];
  }
  // Distinct from a field that was sent empty, which comes back as "".
  return "<absent>";
}

TEST_F(GmClientProcessTest, RegistersOnceKeepsItsDeviceAcrossRunsAndNeverShowsTheSecret) {
  StartTracker();
  const ChildResult first = RunUntilRegistered("first");
  EXPECT_EQ(first.exitCode, 0) << first.err;
  const std::string firstPlayer = PlayerIdIn(first.err);
  // Without this check, two runs that both lacked a player id would compare equal further down.
  EXPECT_FALSE(firstPlayer.empty());

  Json requests = Listing("initialize");
  // Fatal on a mismatch, because the checks below index requests[0].
  ASSERT_EQ(requests.size(), 1u) << requests.dump();
  std::vector<std::string> names;
  for (const Json& field : requests[0]["fields"]) names.push_back(field["name"]);
  // Compares order as well as content, so an extra, missing or repeated field fails. It also
  // covers presence for the non-empty checks below, which "<absent>" would pass.
  EXPECT_EQ(names, (std::vector<std::string>{"clientApiVersion", "secretKey", "gameId", "platform",
                                             "environment", "deviceId", "userAge", "lang", "deviceModel",
                                             "deviceOs", "clientVersion"}));
  EXPECT_EQ(Field(requests[0], "clientApiVersion"), "1.2");
  EXPECT_EQ(Field(requests[0], "gameId"), "9");
  EXPECT_EQ(Field(requests[0], "environment"), "3");
  EXPECT_EQ(Field(requests[0], "userAge"), "0");
  EXPECT_EQ(Field(requests[0], "deviceId").size(), 32u);
  EXPECT_FALSE(Field(requests[0], "deviceOs").empty());
  EXPECT_FALSE(Field(requests[0], "deviceModel").empty());
  EXPECT_NE(Field(requests[0], "lang"), "<absent>");

  const ChildResult second = RunUntilRegistered("second");
  EXPECT_EQ(second.exitCode, 0) << second.err;
  requests = Listing("initialize");
  // The listing accumulates over the tracker's life: one entry from the first run plus one from
  // the second.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(Field(requests[1], "deviceId"), Field(requests[0], "deviceId"));
  EXPECT_EQ(PlayerIdIn(second.err), firstPlayer);

  // Both runs logged at the debug level: the key is nowhere, nor in the tracker's own log and
  // listing; it was sent (the tracker's listing shows it masked).
  for (const ChildResult* run : {&first, &second}) {
    // Guards the searches below, which would also succeed on an empty log.
    EXPECT_NE(run->err.find("[VelGm]"), std::string::npos) << "the client's lines are in this log";
    EXPECT_EQ(run->err.find(kSecret), std::string::npos);
    EXPECT_EQ(run->out.find(kSecret), std::string::npos);
  }
  EXPECT_EQ(Field(requests[0], "secretKey"), "***");
  EXPECT_EQ(requests.dump().find(kSecret), std::string::npos);
  EXPECT_EQ(_tracker->Err().find(kSecret), std::string::npos);
}

TEST_F(GmClientProcessTest, OfflineNothingIsSentAndTheGamePlays) {
  StartTracker();
  // The tracker is running and its URL is passed, so the empty listing at the end is due to
  // --offline and not to a missing address. The frame limit ends the run without a signal.
  ChildProcess game(_dir.Path(), "offline", GameArguments({"--offline", "--frames", "120"}));
  const ChildResult run = game.Wait();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("GM client: no network"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("curvekick stopped after 120 frames"), std::string::npos);
  EXPECT_TRUE(Listing("").empty());
}

TEST_F(GmClientProcessTest, WithoutATrackerTheGameStillPlays) {
  // A port nothing listens on: the registration fails and is retried in the background.
  _url = "https://127.0.0.1:9/tracker";
  // StartTracker is not called, so _ca is empty and --tracker-ca is left out.
  ChildProcess game(_dir.Path(), "no-tracker", GameArguments({"--frames", "120"}));
  const ChildResult run = game.Wait();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("did not accept the registration; retrying every 10 s"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("curvekick stopped after 120 frames"), std::string::npos);
}

TEST_F(GmClientProcessTest, BadClientOptionsNameTheProblem) {
  // `message` is a fragment looked for in the error output. Rejected options expect exit code 2
  // and files that do not exist expect 1; "--game-id 0", for example, must give 2 and mention "1
  // or more".
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    const char* message;
  } cases[] = {
      {{"--tracker", "http://127.0.0.1:8443/tracker"}, 2, "an https:// URL"},
      {{"--game-id", "0"}, 2, "1 or more"},
      {{"--secret-key", "abc"}, 2, "--secret-key-file"},
      {{"--secret-key-file", "/nonexistent/key"}, 1, "/nonexistent/key"},
      {{"--tracker-ca", "/nonexistent/ca.pem"}, 1, "/nonexistent/ca.pem"},
  };
  for (const Case& c : cases) {
    // Built by hand instead of with GameArguments, so each case's option is not given twice. With
    // one frame, a wrongly accepted option shows up as a wrong exit code and not as an endless
    // run.
    std::vector<std::string> arguments = {CK_CURVEKICK_BINARY, "--headless",     "--frames", "1",
                                          "--data-dir",        _dataDir.string()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    ChildProcess game(_dir.Path(), "bad", arguments);
    const ChildResult run = game.Wait();
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.front() << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST_F(GmClientProcessTest, RunGameStartsATrackerPointsTheGameAtItAndStopsItAfterwards) {
  // The script brings its own tracker, so the fixture's stays unset and no tracker or key options
  // are passed.
  ChildProcess script(_dir.Path(), "run-game",
                      {"/bin/bash", std::string(CK_SOURCE_DIR) + "/scripts/run-game", CK_BINARY_DIR,
                       "--headless", "--data-dir", _dataDir.string()});
  ASSERT_TRUE(script.WaitFor(kRegistered, true)) << script.Err();
  std::smatch match;
  const std::string early = script.Err();
  ASSERT_TRUE(std::regex_search(early, match, std::regex("tracker-dev \\(pid (\\d+)\\)")));
  // Read while the script is still running, to be probed after it has ended.
  const pid_t trackerPid = std::stoi(match[1]);
  EXPECT_TRUE(
      std::regex_search(early, std::regex("\ntracker-dev: dashboard at https://127\\.0\\.0\\.1:\\d+/\n")))
      << early;
  // The same tracker's attribution service is the game's.
  EXPECT_TRUE(std::regex_search(
      early, std::regex("Attribution service at https://127\\.0\\.0\\.1:\\d+/attribution\n")))
      << early;
  EXPECT_EQ(early.find("Attribution is off"), std::string::npos);

  script.Signal(SIGTERM);  // passed on to the game, which quits; then the tracker goes
  const ChildResult run = script.Wait();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("curvekick stopped after"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("run-game: tracker-dev stopped"), std::string::npos) << run.err;
  // Signal 0 delivers nothing and only tests whether the process exists. An exited child not yet
  // reaped would still count as existing.
  EXPECT_NE(::kill(trackerPid, 0), 0) << "the tracker is gone";
}

}  // namespace
