// Nothing the game records is lost to a crash: the headless game plays levels (a replay of shots and
// taps, run as fast as it goes) against a tracker-dev child that answers some requests with faults,
// and is killed with SIGKILL at seeded random moments, then started again on the same data folder.
// After every kill the test reads the game's preference file; at the end one more run, with a healthy
// tracker, delivers what is left. Then, from the tracker's own records and the snapshots:
//
//   progress  for every step name and result, what the game had recorded at a kill (taken by the
//             tracker so far, plus still stored) never goes down from kill to kill, and the tracker's
//             total at the end is at least every one of those and every stop the runs logged;
//             nothing stays stored;
//   seconds   the same for the foreground seconds (session entries counted once per key, plus the
//             seconds not yet made into an entry);
//   sessions  every entry ever stored or sent was accepted and its key confirmed; an entry is never
//             sent again as new data once the game has stored its key as accepted (or the key was
//             confirmed); a key is accepted twice only across a kill (the answer never reached the
//             game).
//
// CK_KILL_TEST_KILLS: the number of kills (default 6); CK_KILL_TEST_SEED: the seed (default fixed).
// Every kill is logged with its moment and its faults, so a failing seed can be played again.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/gmreporting/ReportingProcess.h"
#include "tests/support/TempDir.h"

namespace {

using ck::test::ChildProcess;
using ck::test::Json;

long Setting(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end != nullptr && *end == '\0' && value >= 0 ? value : fallback;
}

// What the game's store held at a kill.
struct Snapshot {
  long lastRequestId = 0;                // the tracker's newest request when it was taken
  std::map<std::string, long> steps;     // result key -> finished runs stored, not delivered
  std::map<std::string, long> outbox;    // entry key -> seconds
  std::vector<std::string> pendingKeys;  // accepted, waiting for confirmation
  long duration = 0;                     // seconds not yet in an entry
};

Snapshot TakeSnapshot(const std::filesystem::path& prefsFile, long lastRequestId) {
  Snapshot snapshot;
  snapshot.lastRequestId = lastRequestId;
  ck::test::StoredPreferences prefs(prefsFile);
  if (auto text = prefs.String("gmPlayerProgress")) {
    const Json stored = Json::parse(*text);
    for (const Json& step : stored["m_values"])
      snapshot.steps[step["stepName"].get<std::string>() + std::to_string(step["status"].get<int>())] +=
          step["stepCount"].get<long>();
  }
  if (auto text = prefs.String("gmSentImpressionData")) {
    const Json outbox = Json::parse(*text);
    for (const Json& entry : outbox.value("impressionDataList", Json::array()))
      snapshot.outbox[entry["k"].get<std::string>()] = entry["d"].get<long>();
  }
  if (auto text = prefs.String("gmUpdatedSessionDataKeys")) {
    std::size_t start = 0;
    while (start < text->size()) {
      const std::size_t comma = std::min(text->find(',', start), text->size());
      if (comma > start) snapshot.pendingKeys.push_back(text->substr(start, comma - start));
      start = comma + 1;
    }
  }
  snapshot.duration = prefs.Int("gmSessionDuration").value_or(0);
  return snapshot;
}

// The tracker's records, read once at the end.
struct TrackerRecords {
  std::map<long, bool> clean;                                // request id -> the game took its answer
  std::vector<std::tuple<long, std::string, long>> steps;    // request id, result key, runs
  std::vector<std::tuple<long, std::string, long>> entries;  // request id, entry key, seconds (sent data)
  std::vector<std::pair<long, std::string>> confirmations;   // request id, key

  bool Clean(long id) const {
    auto found = clean.find(id);
    return found != clean.end() && found->second;
  }
  std::map<std::string, long> CleanSteps(long upTo) const {
    std::map<std::string, long> totals;
    for (const auto& [id, key, runs] : steps)
      if (id <= upTo && Clean(id)) totals[key] += runs;
    return totals;
  }
  std::map<std::string, long> Accepted(long upTo) const {
    std::map<std::string, long> accepted;
    for (const auto& [id, key, seconds] : entries)
      if (id <= upTo && Clean(id)) accepted[key] = seconds;
    return accepted;
  }
};

// Whether the game takes the answer of `request` as its acceptance, by the game's own rules: progress
// needs a 200 with a JSON object whose "ServerReturnCode" is not -1, the session requests a 200; an
// answer the fault held back past the time limit, dropped or cut never reached the game. `fault` is
// the fault set on the request's endpoint for its run (when the tracker says one applied).
bool AcceptedByTheGame(const Json& request, const Json* fault) {
  const bool progress = request["endpoint"] == "updatePlayerProgress";
  if (fault != nullptr) {
    for (const char* lost : {"dropConnection", "resetConnection", "stallSeconds", "cutBodyAfter"})
      if (fault->contains(lost)) return false;
    // Past the game's time limit: 30 s for progress, 10 s for the session requests.
    if (fault->value("delaySeconds", 0.0) >= (progress ? 30.0 : 10.0)) return false;
  }
  if (request["answer"]["status"].get<int>() != 200) return false;
  if (!progress) return true;
  const Json answer = Json::parse(request["answer"]["body"].get<std::string>(), nullptr, false);
  if (!answer.is_object()) return false;
  if (!answer.contains("ServerReturnCode")) return true;
  const Json& code = answer["ServerReturnCode"];
  return code.is_string() ? code.get<std::string>() != "-1" : code.dump() != "-1";
}

// `runFaults[r]` holds the faults set for run r (by endpoint); `boundaries[r]` the last request id of
// run r.
TrackerRecords ReadTracker(ck::test::TrackerChild& tracker,
                           const std::vector<std::map<std::string, Json>>& runFaults,
                           const std::vector<long>& boundaries) {
  TrackerRecords records;
  for (const Json& request : tracker.Requests()) {
    const long id = request["id"];
    std::size_t run = 0;
    while (run < boundaries.size() && id > boundaries[run]) ++run;
    const Json* fault = nullptr;
    if (!request["fault"].get<std::string>().empty() && run < runFaults.size()) {
      auto found = runFaults[run].find(request["endpoint"].get<std::string>());
      if (found != runFaults[run].end()) fault = &found->second;
    }
    records.clean[id] = AcceptedByTheGame(request, fault);
  }
  const Json reports = tracker.Reports();
  for (const Json& step : reports["progress"])
    records.steps.emplace_back(
        step["requestId"].get<long>(),
        step["stepName"].get<std::string>() + std::to_string(step["status"].get<int>()),
        step["stepCount"].get<long>());
  for (const Json& entry : reports["sessions"]) {
    if (entry["legacy"].get<bool>()) continue;
    records.entries.emplace_back(entry["requestId"].get<long>(), entry["key"].get<std::string>(),
                                 entry["duration"].get<long>());
  }
  for (const Json& key : reports["confirmedKeys"])
    records.confirmations.emplace_back(key["requestId"].get<long>(), key["key"].get<std::string>());
  return records;
}

long LastRequestId(ck::test::TrackerChild& tracker) {
  long last = 0;
  for (const Json& request : tracker.Requests()) last = std::max(last, request["id"].get<long>());
  return last;
}

long CountOf(const std::string& text, const std::string& fragment) {
  long count = 0;
  for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
    ++count;
  return count;
}

// The faults a run's tracker answers with: each reporting endpoint (and now and then the registration)
// gets one of the fault matrix's kinds for its next few requests, or none.
std::vector<std::pair<std::string, Json>> ChooseFaults(std::mt19937& random) {
  const std::vector<Json> kinds = {
      {{"httpStatus", 500}},
      {{"httpStatus", 404}},
      {{"serverReturnCode", -1}},
      {{"body", "<html><body>Service Unavailable</body></html>"}, {"contentType", "text/html"}},
      {{"body", ""}},
      {{"body", "{\"ServerReturnCode\":0,\"pla"}},
      {{"dropConnection", true}},
      {{"resetConnection", true}},
      {{"delaySeconds", 2}},   // slow: later reports wait beside it, and kills land while it is out
      {{"delaySeconds", 11}},  // past the session requests' time limit
  };
  std::vector<std::pair<std::string, Json>> faults;
  for (const char* endpoint :
       {"updatePlayerProgress", "updateSessionData", "updateSessionDataSuccess", "initialize"}) {
    const bool registration = std::string(endpoint) == "initialize";
    if (std::uniform_int_distribution<int>(0, 99)(random) >= (registration ? 15 : 50)) continue;
    Json fault = kinds[std::uniform_int_distribution<std::size_t>(0, kinds.size() - 1)(random)];
    fault["count"] = std::uniform_int_distribution<int>(1, 3)(random);
    faults.emplace_back(endpoint, fault);
  }
  return faults;
}

class ReportingKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(_dir / "key.txt") << "kill-test-key\n";
    ck::test::WriteLevelLoopReplay(_dir / "levels.replay", 60);
  }

  std::vector<std::string> GameArguments(const ck::test::TrackerChild& tracker,
                                         std::vector<std::string> extra) {
    std::vector<std::string> arguments{CK_CURVEKICK_BINARY, "--headless",
                                       "--data-dir",        _data.string(),
                                       "--secret-key-file", (_dir / "key.txt").string(),
                                       "--game-id",         "9",
                                       "--tracker",         tracker.url,
                                       "--tracker-ca",      tracker.ca,
                                       "--log-level",       "debug"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  }

  ck::test::TempDir _dir;
  std::filesystem::path _data = _dir / "game";
};

TEST_F(ReportingKillTest, EverythingRecordedReachesTheTrackerWhateverTheMomentOfAKill) {
  const long kills = Setting("CK_KILL_TEST_KILLS", 6);
  const long seed = Setting("CK_KILL_TEST_SEED", 20261224);
  std::printf("kill test: %ld kills, seed %ld (CK_KILL_TEST_KILLS, CK_KILL_TEST_SEED)\n", kills, seed);
  std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
  ck::test::TrackerChild tracker(_dir.Path());
  ASSERT_FALSE(tracker.url.empty());
  const std::filesystem::path prefsFile = _data / "preferences.sqlite";

  std::vector<Snapshot> snapshots;
  std::vector<std::map<std::string, Json>> runFaults;
  long stopsLogged = 0;
  for (long kill = 0; kill < kills; ++kill) {
    tracker.ClearFaults();
    std::string described;
    runFaults.emplace_back();
    for (const auto& [endpoint, fault] : ChooseFaults(random)) {
      tracker.SetFault(endpoint, fault);
      runFaults.back()[endpoint] = fault;
      described += " " + endpoint + "=" + fault.dump();
    }
    // Bounded: from before the scene has loaded to well into the play.
    const int afterMs = std::uniform_int_distribution<int>(150, 3500)(random);
    std::printf("kill %ld after %d ms; faults:%s\n", kill + 1, afterMs,
                described.empty() ? " none" : described.c_str());
    std::fflush(stdout);
    {
      ChildProcess game(
          _dir.Path(), "run-" + std::to_string(kill),
          GameArguments(tracker, {"--replay", (_dir / "levels.replay").string(), "--frames", "1000000"}));
      std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
      game.Signal(SIGKILL);
      const ck::test::ChildResult result = game.Wait(std::chrono::seconds(30));
      EXPECT_EQ(result.signal, SIGKILL)
          << "run " << kill + 1 << " ended on its own: " << result.err.substr(0, 2000);
      stopsLogged += CountOf(result.err, "Progress Stopped.Name:");
    }
    snapshots.push_back(TakeSnapshot(prefsFile, LastRequestId(tracker)));
  }

  // A healthy tracker: one more run at the game's own pace, until nothing is left to deliver.
  tracker.ClearFaults();
  {
    ChildProcess game(_dir.Path(), "final", GameArguments(tracker, {}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    bool delivered = false;
    while (!delivered && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const Snapshot now = TakeSnapshot(prefsFile, 0);
      delivered = now.steps.empty() && now.outbox.empty() && now.pendingKeys.empty();
    }
    EXPECT_TRUE(delivered) << "the last run did not deliver what was stored";
    game.Signal(SIGKILL);
    game.Wait(std::chrono::seconds(30));
  }
  const Snapshot last = TakeSnapshot(prefsFile, LastRequestId(tracker));
  std::vector<long> boundaries;
  for (const Snapshot& snapshot : snapshots) boundaries.push_back(snapshot.lastRequestId);
  const TrackerRecords records = ReadTracker(tracker, runFaults, boundaries);
  const long lastId = last.lastRequestId;

  // Progress: what was recorded never goes down and all of it arrived.
  const std::map<std::string, long> delivered = records.CleanSteps(lastId);
  std::map<std::string, long> previous;
  long deliveredRuns = 0;
  for (const auto& [key, runs] : delivered) deliveredRuns += runs;
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    std::map<std::string, long> recorded = records.CleanSteps(snapshots[i].lastRequestId);
    for (const auto& [key, runs] : snapshots[i].steps) recorded[key] += runs;
    for (const auto& [key, runs] : recorded) {
      EXPECT_GE(runs, previous[key]) << key << " went down at kill " << i + 1;
      EXPECT_GE(delivered.count(key) ? delivered.at(key) : 0, runs) << key << " recorded at kill " << i + 1;
    }
    previous = recorded;
  }
  EXPECT_TRUE(last.steps.empty());
  // A stop is logged once it is stored, so every logged one was delivered.
  EXPECT_GE(deliveredRuns, stopsLogged);
  EXPECT_GT(stopsLogged, 0) << "the runs finished no level";

  // Seconds: the same, each entry counted once.
  const std::map<std::string, long> accepted = records.Accepted(lastId);
  long acceptedSeconds = 0;
  for (const auto& [key, seconds] : accepted) acceptedSeconds += seconds;
  long previousSeconds = 0;
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    std::map<std::string, long> entries = records.Accepted(snapshots[i].lastRequestId);
    for (const auto& [key, seconds] : snapshots[i].outbox) entries[key] = seconds;
    long recorded = snapshots[i].duration;
    for (const auto& [key, seconds] : entries) recorded += seconds;
    EXPECT_GE(recorded, previousSeconds) << "foreground seconds went down at kill " << i + 1;
    EXPECT_GE(acceptedSeconds + last.duration, recorded) << "seconds recorded at kill " << i + 1;
    previousSeconds = recorded;
  }
  EXPECT_TRUE(last.outbox.empty());
  EXPECT_TRUE(last.pendingKeys.empty());

  // Sessions: every entry accepted and confirmed; none sent again once known to be accepted.
  std::set<std::string> seen;
  for (const auto& [id, key, seconds] : records.entries) seen.insert(key);
  for (const Snapshot& snapshot : snapshots) {
    for (const auto& [key, seconds] : snapshot.outbox) seen.insert(key);
    for (const std::string& key : snapshot.pendingKeys) seen.insert(key);
  }
  std::map<std::string, long> firstConfirmed;
  for (const auto& [id, key] : records.confirmations) {
    if (!records.Clean(id)) continue;
    if (!firstConfirmed.count(key) || id < firstConfirmed[key]) firstConfirmed[key] = id;
  }
  for (const std::string& key : seen) {
    EXPECT_TRUE(accepted.count(key)) << key << " never accepted";
    EXPECT_TRUE(firstConfirmed.count(key)) << key << " never confirmed";
  }
  auto runOf = [&snapshots](long id) {
    std::size_t run = 0;
    while (run < snapshots.size() && id > snapshots[run].lastRequestId) ++run;
    return run;
  };
  std::map<std::string, std::vector<long>> acceptances;
  for (const auto& [id, key, seconds] : records.entries) {
    if (firstConfirmed.count(key)) {
      EXPECT_LT(id, firstConfirmed[key]) << key << " sent again after its confirmation";
    }
    for (const Snapshot& snapshot : snapshots) {
      const bool stored = std::find(snapshot.pendingKeys.begin(), snapshot.pendingKeys.end(), key) !=
                          snapshot.pendingKeys.end();
      if (stored) {
        EXPECT_LE(id, snapshot.lastRequestId) << key << " sent again after it was stored as accepted";
      }
    }
    if (records.Clean(id)) acceptances[key].push_back(id);
  }
  long acrossKills = 0;
  for (const auto& [key, ids] : acceptances) {
    for (std::size_t i = 1; i < ids.size(); ++i) {
      EXPECT_NE(runOf(ids[i]), runOf(ids[i - 1])) << key << " accepted twice within one run";
      ++acrossKills;
    }
  }
  std::printf(
      "kill test: %zu entries, %ld s, %ld finished runs delivered (%ld stops logged), "
      "%ld entries taken twice across a kill\n",
      accepted.size(), acceptedSeconds, deliveredRuns, stopsLogged, acrossKills);
}

}  // namespace
