// Player progress on the real client against the local tracker: steps measured with the manual
// clock, finished steps merged, stored and sent, answers judged, retries after 10 s of real time.
#include "gm/reporting/VelGmPlayerProgress.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/prefs/Preferences.h"
#include "platform/time/Time.h"
#include "tests/gm/reporting/ReportingFixture.h"

namespace {

using ZintarGM::VelGmPlayerProgress;

// This name selects both the received requests to inspect and the endpoint on which a fault is
// set.
constexpr const char* kEndpoint = "updatePlayerProgress";

// Builds the expected text of one record in the exact member order of the stored form, so tests
// can compare whole strings. The name is inserted without escaping, which is fine for step names
// such as "L002".
std::string Json(const char* name, int count, int duration, int status) {
  return std::string(R"({"stepName":")") + name + R"(","stepCount":)" + std::to_string(count) +
         R"(,"stepDuration":)" + std::to_string(duration) + R"(,"status":)" + std::to_string(status) + "}";
}

// Adds a reader for the sent progress and a start that gets "GameStart" out of the way, so a
// test's own steps are the only ones it finds in the store and in the requests.
class VelGmPlayerProgressTest : public ck::test::ReportingFixture {
 protected:
  // The progress list the tracker received in its `index`th progress request.
  std::string Sent(std::size_t index) {
    auto requests = Requests(kEndpoint);
    // An index past the end gives a readable marker, so a missing request shows up as a failed
    // comparison instead of an access outside the list.
    if (index >= requests.size()) return "<no request " + std::to_string(index) + ">";
    return Field(requests[index], "progress");
  }

  // A fresh install whose "GameStart" and a failed level 1 have been delivered: nothing runs.
  void StartPastGameStart(ZintarGM::GameSettings local = {}) {
    StartClient(local);
    // Starting level 1 finishes "GameStart", and stopping with status 0 leaves the level counter
    // at 1. Tests that rely on the counter begin from there.
    Progress().StartProgress(1);
    Progress().StopProgress(1, 0);
    // The stored key disappears once the tracker has accepted the finished steps. It was written
    // during the calls above, so this wait cannot end before the delivery.
    ASSERT_TRUE(StepUntil([] {
      return !platform::Preferences::HasKey(VelGmPlayerProgress::PlayerProgressKey) &&
             platform::HttpClient::InFlightCount() == 0;
    }));
    ASSERT_EQ(Progress().NonFinalizedProgress().Count(), 0u);
    Settle();
    // Clearing the requests and the log lets a test count from zero: Sent(0) is then the first
    // request of its own.
    Server().ClearRequests();
    log->Clear();
  }
};

TEST_F(VelGmPlayerProgressTest, TheFirstLevelStartStopsGameStartAndSendsIt) {
  // The clock is read before the client is made because "GameStart" runs from construction, so the
  // frames spent on initialization belong to its duration.
  const double created = platform::Time::RealTime();
  StartClient();
  ASSERT_EQ(Progress().NonFinalizedProgress().Count(), 1u);  // "GameStart" runs from construction
  StepSeconds(47.6);
  const double stopped = platform::Time::RealTime();
  Progress().StartProgress(1);

  // Stored before the request that carries it leaves.
  const int seconds = ZintarGM::Models::PlayerProgress::RoundSeconds(stopped - created);
  // Checked before another frame runs: the finished step is saved within the call itself, so it
  // would survive the process ending before the request is sent.
  EXPECT_EQ(Stored(VelGmPlayerProgress::PlayerProgressKey),
            R"({"m_keys":["GameStart1"],"m_values":[)" + Json("GameStart", 1, seconds, 1) + "]}");
  // This stored flag is what keeps "GameStart" from being created again after the restart at the
  // end of the test.
  EXPECT_EQ(platform::Preferences::GetInt(VelGmPlayerProgress::GameStartKey), 1);
  EXPECT_TRUE(Progress().NonFinalizedProgress().ContainsKey("L001"));
  EXPECT_FALSE(Progress().NonFinalizedProgress().ContainsKey("GameStart"));

  ASSERT_TRUE(StepUntilRequests(kEndpoint, 1));
  const auto request = Requests(kEndpoint).at(0);
  EXPECT_EQ(FieldNames(request),
            (std::vector<std::string>{"clientApiVersion", "secretKey", "gameId", "playerId", "progress"}));
  EXPECT_EQ(Field(request, "playerId"), std::to_string(ZintarGM::VelGm::PlayerId()));
  // The request carries a plain list of records, while the store keeps the dictionary form with
  // its keys.
  EXPECT_EQ(Sent(0), "[" + Json("GameStart", 1, seconds, 1) + "]");
  EXPECT_EQ(request.Header("Expect"), nullptr);
  EXPECT_NE(request.Header("Content-Length"), nullptr);  // sent with a length, not chunked
  EXPECT_TRUE(Logged("Sending UpdatePlayerProgress request"));

  // The store is cleared on the answer, not on sending, so the test has to let the answer in
  // before it checks.
  Settle();
  EXPECT_EQ(Stored(VelGmPlayerProgress::PlayerProgressKey), "<absent>");

  // Never again on this device, even after a restart.
  Restart();
  EXPECT_EQ(Progress().NonFinalizedProgress().Count(), 0u);
}

TEST_F(VelGmPlayerProgressTest, WrongCallsOnlyLogAnError) {
  StartClient();
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* error;
    // The number of error lines expected. An unknown step gives two, one from the lookup and one
    // from the method that asked for it; a refused argument gives one.
    std::size_t lines;
  };
  const char* kStatusText =
      "Stop progress could not be initiated. Please send one of the following options as status parameter:\n"
      "- 0: Player failed the level.\n- 1: Player succeeded the level.\n"
      "- 2: Player failed the level, but still increase the player's level in GM.";
  // The calls are wrapped in functions so that they run after the log has been cleared for their
  // case. In "the status check wins" both arguments are wrong, and the status error alone is
  // logged.
  for (const Case& c : {
           Case{"start level 0", [] { Progress().StartProgress(0); }, "Level can NOT be lower than 1!", 1},
           Case{"start level -3", [] { Progress().StartProgress(-3); }, "Level can NOT be lower than 1!", 1},
           Case{"pause level 0", [] { Progress().PauseProgress(0); }, "Level can NOT be lower than 1!", 1},
           Case{"stop status 7", [] { Progress().StopProgress(1, 7); }, kStatusText, 1},
           Case{"stop status -1", [] { Progress().StopProgress(1, -1); }, kStatusText, 1},
           Case{"the status check wins", [] { Progress().StopProgress(0, 7); }, kStatusText, 1},
           Case{"resume a step that is not running", [] { Progress().ResumeProgress(4); },
                "Player progress with key L004 does NOT exist!", 2},
           Case{"stop a step that is not running", [] { Progress().StopProgress(5, 1); },
                "Player progress with key L005 does NOT exist!", 2},
       }) {
    SCOPED_TRACE(c.name);
    log->Clear();
    c.call();
    EXPECT_EQ(Errors(c.error), c.lines);
    if (std::string(c.error) == kStatusText) {
      EXPECT_EQ(Errors("Level can NOT be lower than 1!"), 0u);
    }
    // Nothing changed: "GameStart" still runs, nothing finished, the counter stays.
    EXPECT_TRUE(Progress().NonFinalizedProgress().ContainsKey("GameStart"));
    EXPECT_EQ(Progress().NonFinalizedProgress().Count(), 1u);
    EXPECT_EQ(Progress().FinalizedProgress().Count(), 0u);
    // The default of 1 covers a counter that has never been stored, so the check accepts an absent
    // key and an unchanged 1 alike.
    EXPECT_EQ(platform::Preferences::GetInt(VelGmPlayerProgress::ProgressLevel, 1), 1);
    EXPECT_FALSE(platform::Preferences::HasKey(VelGmPlayerProgress::GameStartKey));
  }
  // The last case's two lines, each with its prefix.
  EXPECT_TRUE(Logged("[VelGm] [StopProgress]: Player progress with key L005 does NOT exist!"));
  EXPECT_TRUE(Logged("[VelGm] [GetNonFinalizedProgress]: Player progress with key L005 does NOT exist!"));
  // Letting the client settle first means a request set off by one of the wrong calls would have
  // reached the tracker by now.
  Settle();
  EXPECT_TRUE(Requests(kEndpoint).empty());
}

TEST_F(VelGmPlayerProgressTest, TheStatusDecidesTheResultAndTheCounter) {
  StartPastGameStart();
  struct Case {
    int status;
    int sentStatus;
    int counterAdvance;
  };
  int level = 1;
  // Status 2 is sent as a failure (0) but still advances the counter. Starting from level 1, the
  // three cases lead to 2, then stay at 2, then reach 3.
  for (const Case& c : {Case{2, 0, 1}, Case{0, 0, 0}, Case{1, 1, 1}}) {
    SCOPED_TRACE(c.status);
    Server().ClearRequests();
    Progress().StartProgress(level);
    StepSeconds(2);
    // Without a level: the client's own counter names the step.
    Progress().StopProgress(c.status);
    // The log shows the status the caller gave, so for the first case it says 2 although the
    // tracker receives 0.
    EXPECT_TRUE(Logged("Progress Stopped.Name:" + VelGmPlayerProgress::StepName(level) +
                       " Status:" + std::to_string(c.status)));
    ASSERT_TRUE(StepUntilRequests(kEndpoint, 1));
    const std::string name = VelGmPlayerProgress::StepName(level);
    EXPECT_EQ(Sent(0), "[" + Json(name.c_str(), 1, 2, c.sentStatus) + "]");
    level += c.counterAdvance;
    EXPECT_EQ(platform::Preferences::GetInt(VelGmPlayerProgress::ProgressLevel), level);
    Settle();
  }
}

TEST_F(VelGmPlayerProgressTest, StepsFinishedBeforeADeliveryMergeByNameAndResult) {
  StartPastGameStart();
  // The failing answer stays in force until the faults are cleared, so none of the three finished
  // steps is delivered and they gather in the store.
  Server().SetFault(kEndpoint, StatusFault(500, -1));
  for (auto [seconds, status] : {std::pair{3.0, 0}, std::pair{4.0, 0}, std::pair{6.0, 1}}) {
    Progress().StartProgress(2);
    StepSeconds(seconds);
    Progress().StopProgress(2, status);
    Settle();
  }
  // The two failures share the key "L0020" and merge into count 2 and 3 + 4 = 7 seconds. The
  // success has the key "L0021" and stays a record of its own.
  EXPECT_EQ(Stored(VelGmPlayerProgress::PlayerProgressKey), R"({"m_keys":["L0020","L0021"],"m_values":[)" +
                                                                Json("L002", 2, 7, 0) + "," +
                                                                Json("L002", 1, 6, 1) + "]}");
  Server().ClearFaults();
  // Passes the retry delay, so the next attempt goes out now that the tracker answers normally.
  StepSeconds(10);
  ASSERT_TRUE(
      StepUntil([&] { return !platform::Preferences::HasKey(VelGmPlayerProgress::PlayerProgressKey); }));
  // Failed attempts were made along the way and their number is not fixed, so the test looks at
  // the last request.
  EXPECT_EQ(Sent(Requests(kEndpoint).size() - 1),
            "[" + Json("L002", 2, 7, 0) + "," + Json("L002", 1, 6, 1) + "]");
}

TEST_F(VelGmPlayerProgressTest, AStepStoppedWhileASendIsInFlightGoesOutRightAfterTheAnswer) {
  StartPastGameStart();
  Progress().StartProgress(2);
  StepSeconds(1);
  // Holding back the answer gives the test room to start and finish level 3 while level 2 is still
  // in flight.
  Server().SetFault(kEndpoint, DelayFault(1.0));
  Progress().StopProgress(2, 1);
  ASSERT_TRUE(StepUntil([] { return platform::HttpClient::InFlightCount() > 0; }));

  Progress().StartProgress(3);
  StepSeconds(2);
  Progress().StopProgress(3, 0);
  // A step finished during a send is kept apart from the ones being sent. Otherwise the answer for
  // level 2 would clear level 3 as well, although the tracker never received it.
  EXPECT_EQ(Progress().WaitingCount(), 1u);
  // Both are in the store: the one in flight and the one waiting beside it.
  EXPECT_EQ(Stored(VelGmPlayerProgress::PlayerProgressKey), R"({"m_keys":["L0021","L0030"],"m_values":[)" +
                                                                Json("L002", 1, 1, 1) + "," +
                                                                Json("L003", 1, 2, 0) + "]}");

  ASSERT_TRUE(StepUntil([] { return platform::HttpClient::InFlightCount() == 0; }));
  const double answered = platform::Time::RealTime();
  // The answer moves the waiting step among the finished ones, from where the next send takes it.
  EXPECT_TRUE(Logged("Adding Waiting Progress: L0030 to Finalized Dictionary"));
  EXPECT_EQ(Progress().WaitingCount(), 0u);
  ASSERT_TRUE(StepUntil([] { return platform::HttpClient::InFlightCount() > 0; }));
  EXPECT_LT(platform::Time::RealTime() - answered, 0.1);  // a fixed step later, not the 10 s retry
  ASSERT_TRUE(StepUntilRequests(kEndpoint, 2));
  EXPECT_EQ(Sent(0), "[" + Json("L002", 1, 1, 1) + "]");
  // The second request holds level 3 alone: what the first answer accepted is not sent again.
  EXPECT_EQ(Sent(1), "[" + Json("L003", 1, 2, 0) + "]");
  Settle();
  EXPECT_EQ(Stored(VelGmPlayerProgress::PlayerProgressKey), "<absent>");
}

TEST_F(VelGmPlayerProgressTest, TheAnswerDecidesBetweenDeliveredAndRetried) {
  StartPastGameStart();
  struct Case {
    const char* name;
    trackerdev::EndpointFault fault;
    bool retried;
  };
  int level = 2;
  // A return code of -1, an unreadable body and an HTTP error keep the step for a retry. Another
  // code such as 3, or an object without a code, counts as delivered, so the step is dropped from
  // the store and not repeated.
  for (const Case& c : {
           Case{"ServerReturnCode -1", ReturnCodeFault(-1), true},
           Case{"a body that is not JSON", BodyFault("not json"), true},
           Case{"HTTP 500, even with code 0", StatusFault(500), true},
           Case{"ServerReturnCode 3", ReturnCodeFault(3), false},
           Case{"an empty JSON object", BodyFault("{}"), false},
       }) {
    SCOPED_TRACE(c.name);
    Server().ClearRequests();
    log->Clear();
    Server().SetFault(kEndpoint, c.fault);
    Progress().StartProgress(level);
    StepSeconds(1);
    Progress().StopProgress(level, 1);
    ASSERT_TRUE(StepUntilRequests(kEndpoint, 1));
    Settle();
    EXPECT_EQ(platform::Preferences::HasKey(VelGmPlayerProgress::PlayerProgressKey), c.retried);
    EXPECT_EQ(Errors("UpdatePlayerProgress REJECTED! responseCode: "), c.retried ? 1u : 0u);
    // The two waits enclose the 10 second delay: at 9.5 seconds there must be no second request,
    // and at 10.5 a retry is due if the step was kept.
    StepSeconds(9.5);
    EXPECT_EQ(Requests(kEndpoint).size(), 1u);
    StepSeconds(1.0);
    if (c.retried) {
      ASSERT_TRUE(StepUntilRequests(kEndpoint, 2));
      Settle();
      // The retry repeats the same content; a failed attempt adds nothing to the count or the
      // duration.
      EXPECT_EQ(Sent(1), Sent(0));
    } else {
      Settle();
      EXPECT_EQ(Requests(kEndpoint).size(), 1u);
    }
    // Either way the store ends empty, so the next case starts without leftovers, and the new
    // level gives it a fresh step name.
    EXPECT_FALSE(platform::Preferences::HasKey(VelGmPlayerProgress::PlayerProgressKey));
    ++level;
  }
}

TEST_F(VelGmPlayerProgressTest, OnlyForegroundTimeCounts) {
  StartPastGameStart();
  Progress().StartProgress(2);
  StepSeconds(2);
  // Losing focus and being paused both stop the step's clock. If the 30 and 10 seconds counted,
  // the result would be 45 instead of 5.
  platform::Engine::RaiseFocus(false);
  StepSeconds(30);
  platform::Engine::RaiseFocus(true);
  StepSeconds(1.5);
  platform::Engine::RaisePause(true);
  StepSeconds(10);
  platform::Engine::RaisePause(false);
  StepSeconds(1.2);
  Progress().StopProgress(2, 1);
  ASSERT_TRUE(StepUntilRequests(kEndpoint, 1));
  EXPECT_EQ(Sent(0), "[" + Json("L002", 1, 5, 1) + "]");  // 2 + 1.5 + 1.2 s
}

TEST_F(VelGmPlayerProgressTest, PersistentStepsKeepTheirSecondsAcrossARestart) {
  ZintarGM::GameSettings persistent;
  // The switch is one of the host's local settings, so the restart below has to pass the same
  // settings again for the stored step to be picked up.
  persistent.PersistentProgressEnabled = true;
  StartPastGameStart(persistent);
  Progress().StartProgress(2);
  StepSeconds(5);
  // The desktop quits without pausing first: quitting banks the seconds too.
  platform::Engine::RaiseQuit();
  Step();
  // An unfinished step is stored under its name alone, "L002", with count 0, because it has no
  // result yet. Its 5 seconds are already banked.
  EXPECT_EQ(Stored(VelGmPlayerProgress::NonFinalizedPlayerProgressKey),
            R"({"m_keys":["L002"],"m_values":[)" + Json("L002", 0, 5, 0) + "]}");
  StepSeconds(100);

  Restart(persistent);
  // The running step is restored when the client is built, before any call names it.
  ASSERT_TRUE(Progress().NonFinalizedProgress().ContainsKey("L002"));
  StepSeconds(20);              // read back idle: not counted
  Progress().StartProgress(2);  // resumes the stored step instead of refusing it
  EXPECT_FALSE(Logged("is ALREADY being tracked!"));
  StepSeconds(3);
  Progress().StopProgress(2, 1);
  // A finished step leaves the stored running steps at once.
  EXPECT_EQ(Stored(VelGmPlayerProgress::NonFinalizedPlayerProgressKey), R"({"m_keys":[],"m_values":[]})");
  ASSERT_TRUE(StepUntilRequests(kEndpoint, 1));
  // The 5 banked seconds and the 3 after the resume make 8. The 100 seconds after quitting and the
  // 20 spent idle are left out.
  EXPECT_EQ(Sent(0), "[" + Json("L002", 1, 8, 1) + "]");
}

TEST_F(VelGmPlayerProgressTest, AStepThatRunsAlreadyIsNotStartedTwice) {
  StartPastGameStart();
  Progress().StartProgress(2);
  StepSeconds(2);
  Progress().StartProgress(2);
  // The second start is refused with an error and does not touch the running record. Replacing it
  // would have sent 1 second instead of 2 + 1 = 3.
  EXPECT_EQ(Errors("Same progress with key: L002is ALREADY being tracked!"), 1u);
  StepSeconds(1);
  Progress().StopProgress(2, 0);
  ASSERT_TRUE(StepUntilRequests(kEndpoint, 1));
  EXPECT_EQ(Sent(0), "[" + Json("L002", 1, 3, 0) + "]");  // the old record kept running
}

TEST_F(VelGmPlayerProgressTest, StepsFinishedOfflineAreStoredAndSentOnceInitialized) {
  SetOnline(false);
  // Initialization cannot finish offline, so the start must not wait for it; progress can be
  // recorded all the same.
  StartClient({}, false);
  StepSeconds(1);
  Progress().StartProgress(1);
  StepSeconds(2);
  Progress().StopProgress(1, 1);
  StepSeconds(1);
  // The number of send attempts made before initialization is not fixed, so at least one such line
  // is enough.
  EXPECT_GE(Errors("VelGm is NOT Initialized yet!"), 1u);
  // Both finished steps are saved in the order they ended, although nothing could be sent:
  // "GameStart" with the 1 second before level 1 began, then level 1 with its 2.
  EXPECT_EQ(Stored(VelGmPlayerProgress::PlayerProgressKey),
            R"({"m_keys":["GameStart1","L0011"],"m_values":[)" + Json("GameStart", 1, 1, 1) + "," +
                Json("L001", 1, 2, 1) + "]}");

  SetOnline(true);
  // No progress call follows the return of the connection. The send that was waiting for the
  // initialization goes out by itself and takes both steps along.
  ASSERT_TRUE(StepUntilRequests(kEndpoint, 1));
  EXPECT_EQ(Sent(0), "[" + Json("GameStart", 1, 1, 1) + "," + Json("L001", 1, 2, 1) + "]");
  Settle();
  EXPECT_EQ(Stored(VelGmPlayerProgress::PlayerProgressKey), "<absent>");
}

// Each stop offline asks for a send; they wait for the initialization once between them, so a long
// offline session neither piles up waiting handlers nor sends the same steps many times when it ends.
TEST_F(VelGmPlayerProgressTest, ManyStepsFinishedOfflineWaitOnceAndGoInOneSend) {
  SetOnline(false);
  StartClient({}, false);
  StepSeconds(1);
  Progress().StartProgress(1);
  StepSeconds(1);
  Progress().StopProgress(1, 1);
  StepSeconds(1);
  // Taken after the first stop has asked for its send, so the one waiting handler is already
  // included and the 29 later levels must not add to it.
  const std::size_t waitingAfterFirstStop = ZintarGM::VelGm::Initialized.Count();
  for (int level = 2; level <= 30; ++level) {
    Progress().StartProgress(level);
    StepSeconds(1);
    Progress().StopProgress(level, 1);
    // The extra second lets the send asked for by this stop run and find the client uninitialized
    // before the next level begins.
    StepSeconds(1);
  }
  EXPECT_EQ(ZintarGM::VelGm::Initialized.Count(), waitingAfterFirstStop);

  SetOnline(true);
  ASSERT_TRUE(StepUntilRequests(kEndpoint, 1));
  Settle();
  const auto requests = Requests(kEndpoint);
  // A handler for every stop would show up here as more than one request once the client is
  // initialized.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(Sent(0).find(Json("L030", 1, 1, 1)), std::string::npos);
  EXPECT_EQ(Stored(VelGmPlayerProgress::PlayerProgressKey), "<absent>");
}

TEST_F(VelGmPlayerProgressTest, StoredStepsAreSentAfterARestart) {
  StartPastGameStart();
  // With the tracker failing, the step finished below stays in the store, which is the state the
  // restart has to start from.
  Server().SetFault(kEndpoint, StatusFault(500, -1));
  Progress().StartProgress(2);
  StepSeconds(4);
  Progress().StopProgress(2, 1);
  Settle();
  ASSERT_TRUE(platform::Preferences::HasKey(VelGmPlayerProgress::PlayerProgressKey));

  Server().ClearFaults();
  // The failed attempts are removed so that Sent(0) is the first request made after the restart.
  Server().ClearRequests();
  Restart();
  // The test makes no progress call after the restart; finding stored steps is enough for the
  // client to send them.
  ASSERT_TRUE(StepUntilRequests(kEndpoint, 1));
  EXPECT_EQ(Sent(0), "[" + Json("L002", 1, 4, 1) + "]");
  Settle();
  EXPECT_EQ(Stored(VelGmPlayerProgress::PlayerProgressKey), "<absent>");
}

TEST_F(VelGmPlayerProgressTest, ProgressSwitchedOffByTheServerDropsEverything) {
  // The tracker has to be chosen before the client starts, because StartClient takes the address
  // from the current one. Requests then reads from this tracker as well.
  UseTracker(kUntrackedSettings);
  StartClient();
  EXPECT_FALSE(Progress().IsTrackProgressActive());
  Progress().StartProgress(1);
  Settle();
  EXPECT_EQ(Errors("Player Progress is disabled in GM. Please enable it."), 1u);
  // "GameStart", which normally runs from construction, is gone too, so nothing measured before
  // the server's setting arrived is kept or sent.
  EXPECT_EQ(Progress().NonFinalizedProgress().Count(), 0u);
  EXPECT_EQ(Progress().FinalizedProgress().Count(), 0u);
  EXPECT_EQ(Stored(VelGmPlayerProgress::PlayerProgressKey), "<absent>");
  EXPECT_TRUE(Requests(kEndpoint).empty());
}

}  // namespace
