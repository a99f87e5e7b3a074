// The facade's initialize exchange against the local tracker over HTTPS, and the answer check.
#include "gm/core/VelGm.h"

#include <gtest/gtest.h>

#include <chrono>

#include "gm/core/UtcClock.h"
#include "gm/core/VelGmHelper.h"
#include "gm/utils/InternetConnectionController.h"
#include "platform/prefs/Preferences.h"
#include "tests/gm/core/GmCoreFixture.h"

using ZintarGM::InitializationStatus;
using ZintarGM::VelGm;
using ZintarGM::VelGmConfig;
using ZintarGM::VelGmGameSettings;
using ZintarUtils::JsonValue;

namespace {

using Status = InitializationStatus;

// The settings travel as JSON text inside a JSON string, so their quotes carry backslashes here.
// The client has to parse twice: first the answer, then this member's text.
constexpr const char* kGameSettings = R"({\"minClientVersion\":1.2,\"trackProgress\":true})";

// A whole initialize answer with `members` in front of the required ones.
std::string Answer(const std::string& members) {
  // Non-empty `members` must bring their own trailing comma: `"ServerReturnCode":1,` gives
  // `{"ServerReturnCode":1,"playerId":77,...}`. An empty string gives an answer without a return
  // code.
  return "{" + members + R"("playerId":77,"gameSettings":")" + kGameSettings + R"("})";
}

class VelGmTest : public ck::test::GmCoreFixture {
 protected:
  void SetUp() override {
    GmCoreFixture::SetUp();
    // Fixed facts make the form predictable: the model, system, language, device id and version
    // set here are what the initialize request should carry.
    platform::DeviceFacts facts;
    facts.operatingSystem = "Debian GNU/Linux 12 (bookworm)";
    facts.model = "Bench";
    facts.uniqueId = "aaaabbbbccccddddaaaabbbbccccdddd";
    facts.language = platform::SystemLanguage::English;
    facts.applicationVersion = "1.5";
    platform::Device::OverrideFacts(facts);
  }

  // The host's part: the watcher, the facade and Initialize.
  void StartClient(std::int32_t gameId = 7, const std::string& secret = "s3cret-key") {
    ZintarUtils::InternetConnectionController::Initialize();
    // A temporary that is gone at the end of this statement; what follows goes through the static
    // members of VelGm.
    VelGm{VelGmGameSettings("", false, false, false)};
    VelGm::Initialize(std::make_shared<VelGmConfig>(gameId, secret));
  }

  std::vector<trackerdev::ReceivedRequest> Initializes() { return Tracker().Requests("initialize"); }
};

TEST_F(VelGmTest, InitializeRegistersTheDeviceWithTheEnvelopeAndDeviceFieldsInOrder) {
  Tracker();
  int initializedCalls = 0;
  auto subscription = VelGm::Initialized.SubscribeScoped(
      [&](const VelGm::Parameters& parameters, const VelGmGameSettings& settings) {
        ++initializedCalls;
        // Inside the event IsInitialized() is already true while Status() still says Initializing,
        // so a handler that needs to know whether the facade is ready must ask the former.
        EXPECT_TRUE(VelGm::IsInitialized());
        EXPECT_EQ(VelGm::Status(), Status::Initializing) << "subscribers run before the status moves on";
        EXPECT_TRUE(parameters.Contains("settings"));
        EXPECT_TRUE(settings.TrackProgress());
      });
  StartClient();
  ASSERT_TRUE(StepUntilStatus(Status::Initialized)) << "status " << static_cast<int>(VelGm::Status());

  // Comparing the whole history, not just the last status, also catches a repeated or additional
  // step on the way.
  EXPECT_EQ(statuses, (std::vector<Status>{Status::Initializing, Status::Initialized}));
  EXPECT_EQ(initializedCalls, 1);
  const auto requests = Initializes();
  ASSERT_EQ(requests.size(), 1u);
  const auto& fields = requests[0].fields;
  std::vector<std::string> names;
  // Names are collected in the order received, so the comparison below covers order as well as
  // presence. No advertiserId appears because this test supplies none.
  for (const auto& [name, value] : fields) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"clientApiVersion", "secretKey", "gameId", "platform",
                                             "environment", "deviceId", "userAge", "lang", "deviceModel",
                                             "deviceOs", "clientVersion"}));
  EXPECT_EQ(*requests[0].Field("clientApiVersion"), "1.2");
  EXPECT_EQ(*requests[0].Field("secretKey"), "s3cret-key");
  EXPECT_EQ(*requests[0].Field("gameId"), "7");
  EXPECT_EQ(*requests[0].Field("platform"), "0");
  EXPECT_EQ(*requests[0].Field("environment"), "3");
  EXPECT_EQ(*requests[0].Field("deviceId"), "aaaabbbbccccddddaaaabbbbccccdddd");
  EXPECT_EQ(*requests[0].Field("userAge"), "0");
  EXPECT_EQ(*requests[0].Field("lang"), "English");
  EXPECT_EQ(*requests[0].Field("clientVersion"), "1.5");
  // Sent with a length, not chunked, and without the continue handshake.
  EXPECT_NE(requests[0].Header("Content-Length"), nullptr);
  EXPECT_EQ(requests[0].Header("Transfer-Encoding"), nullptr);
  EXPECT_EQ(requests[0].Header("Expect"), nullptr);

  // The tracker chooses the id here, so the test checks its sign and builds the expected log line
  // from the value the client took.
  EXPECT_GT(VelGm::PlayerId(), 0);
  EXPECT_FALSE(VelGmConfig::IsAdvertisingIdUpdated()) << "no advertising id was sent";
  EXPECT_TRUE(
      Logged("Initialization to GM server completed! PlayerId: " + std::to_string(VelGm::PlayerId())));
  EXPECT_TRUE(Logged("Server Time is set to "));
  // The secret goes to the tracker and nowhere else.
  EXPECT_FALSE(Logged("s3cret-key"));

  // Emptied first, so that the error can only come from the second Initialize.
  log->Clear();
  VelGm::Initialize(VelGm::Config());
  EXPECT_TRUE(log->Contains(platform::LogChannel::Error, "[Initialize]: Already initialized!"));
}

TEST_F(VelGmTest, AnAdvertisingIdIsSentLastAndMarkedAsUpdated) {
  Tracker();
  // Supplied before the client starts, so that the id is known when the first form is built.
  platform::Device::SupplyAdvertisingId("38400000-8cf0-11bd-b23e-10b96e40000d");
  StartClient();
  ASSERT_TRUE(StepUntilStatus(Status::Initialized));
  const auto requests = Initializes();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].fields.back(),
            (std::pair<std::string, std::string>{"advertiserId", "38400000-8cf0-11bd-b23e-10b96e40000d"}));
  EXPECT_TRUE(VelGmConfig::IsAdvertisingIdUpdated());
}

TEST_F(VelGmTest, OfflineStartWaitsForAConnection) {
  Tracker();
  SetOnline(false);
  StartClient();
  // Five seconds offline must produce neither a request nor an Initializing status; the client
  // stays in the waiting state until the connection returns.
  StepSeconds(5);
  EXPECT_EQ(statuses, (std::vector<Status>{Status::WaitingToConnectInternet}));
  EXPECT_TRUE(Initializes().empty());

  SetOnline(true);
  ASSERT_TRUE(StepUntilStatus(Status::Initialized));
  EXPECT_EQ(statuses, (std::vector<Status>{Status::WaitingToConnectInternet, Status::Initializing,
                                           Status::Initialized}));
  EXPECT_EQ(Initializes().size(), 1u);
}

TEST_F(VelGmTest, AFailureIsRetriedTenSecondsLaterAsARetry) {
  Tracker().SetFault("initialize", StatusFault(500));
  StartClient();
  ASSERT_TRUE(StepUntilStatus(Status::Failed));
  EXPECT_TRUE(log->Contains(platform::LogChannel::Error,
                            "Initialization FAILED!\nresponseCode: 500\nerror: \ntext: "));
  EXPECT_EQ(Initializes().size(), 1u);

  // Stops half a second short of the retry delay, so a retry that comes too early shows up as a
  // second request or a changed status.
  StepSeconds(9.5);
  EXPECT_EQ(VelGm::Status(), Status::Failed);
  EXPECT_EQ(Initializes().size(), 1u) << "nothing before the 10 s";
  ASSERT_TRUE(StepUntilStatus(Status::Initialized));
  // A retry passes through Initializing first and reports RetryingToSolveConnectionProblems after
  // it, which is what sets its history apart from that of a first try.
  EXPECT_EQ(statuses, (std::vector<Status>{Status::Initializing, Status::Failed, Status::Initializing,
                                           Status::RetryingToSolveConnectionProblems, Status::Initialized}));
  EXPECT_EQ(Initializes().size(), 2u);
}

// Real time: the first try gives up after 5 s, a retry waits up to 10 s.
TEST_F(VelGmTest, TheFirstTryTimesOutAfterFiveSecondsARetryAfterTen) {
  // The 6 s delay lies between the two limits: too long for the 5 s of a first try, short enough
  // for the 10 s of a retry.
  Tracker().SetFault("initialize", DelayFault(6, 2));
  StartClient();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(StepUntilStatus(Status::Failed, 12));
  const double firstTry = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GT(firstTry, 4.5);
  // The upper bound stays below the 6 s delay, so a client that simply waited for the late answer
  // would not pass. The lower one leaves half a second because the clock starts after the client
  // does.
  EXPECT_LT(firstTry, 5.9);
  // No HTTP status arrived before the time limit, so the failure is logged with code 0.
  EXPECT_TRUE(Logged("responseCode: 0"));

  // Lets the wait between the failure and the retry pass; the answer to the retry is awaited on
  // the next line.
  StepSeconds(10);
  ASSERT_TRUE(StepUntilStatus(Status::Initialized, 12)) << "a 6 s answer is in time for a retry";
}

// One tracker answer and its expected outcome. The name becomes the suffix of the test's name, so
// it must be unique and hold only letters, digits and underscores.
struct ReturnCodeCase {
  const char* name;
  std::string body;
  bool succeeds;
  const char* errorLine;  // for the failures
};

// Runs each case as a test of its own with a fresh SetUp, so one failing answer does not hide the
// results of the others.
class ServerReturnCodeTest : public VelGmTest, public ::testing::WithParamInterface<ReturnCodeCase> {};

TEST_P(ServerReturnCodeTest, DecidesTheInitialization) {
  const ReturnCodeCase& c = GetParam();
  Tracker().SetFault("initialize", BodyFault(c.body));
  StartClient();
  // Waits for either outcome, so a case that ends the wrong way fails at the check below instead
  // of running into the time limit.
  ASSERT_TRUE(
      StepUntil([] { return VelGm::Status() == Status::Initialized || VelGm::Status() == Status::Failed; }));
  EXPECT_EQ(VelGm::IsInitialized(), c.succeeds);
  if (!c.succeeds) {
    EXPECT_TRUE(log->Contains(platform::LogChannel::Error, c.errorLine)) << c.errorLine;
    // The HTTP exchange itself went well, hence the 200: an answer whose content is refused takes
    // the same failure path as a transport error.
    EXPECT_TRUE(log->Contains(platform::LogChannel::Error, "Initialization FAILED!\nresponseCode: 200"));
    EXPECT_EQ(VelGm::PlayerId(), 0);
    // Retried like any failure, and taken once the tracker answers properly.
    StepSeconds(10);
    ASSERT_TRUE(StepUntilStatus(Status::Initialized));
  }
}

// A missing code is logged as -1, and a text that is no number as 0, yet both fail, so the logged
// number alone does not tell success. After a code of 0 the player id must still be a positive
// whole number, not text: 0, 1.5 and "12" are refused. The game settings must be a text holding a
// JSON object, and an abTestId needs its abTestGroup.
INSTANTIATE_TEST_SUITE_P(
    Answers, ServerReturnCodeTest,
    ::testing::Values(
        ReturnCodeCase{"CodeAsText", Answer(R"("ServerReturnCode":"0",)"), true, ""},
        ReturnCodeCase{"CodeAsNumber", Answer(R"("ServerReturnCode":0,)"), true, ""},
        ReturnCodeCase{"CodeOne", Answer(R"("ServerReturnCode":1,)"), false,
                       "Server Error! ServerReturnCode: 1 result[\"ServerReturnCode\"] = 1"},
        ReturnCodeCase{"NoCode", Answer(""), false, "Server Error! ServerReturnCode: -1"},
        ReturnCodeCase{"CodeNotANumber", Answer(R"("ServerReturnCode":"ok",)"), false,
                       "Server Error! ServerReturnCode: 0 result[\"ServerReturnCode\"] = ok"},
        ReturnCodeCase{"NotAnObject", "[0]", false, "Server Error! ServerReturnCode: -1"},
        ReturnCodeCase{"BadEscape", R"({"ServerReturnCode":0,"x":"\u12"})", false,
                       "Response CAN NOT be parsed: "},
        // Answers that pass the code check but cannot be used.
        ReturnCodeCase{"NoPlayerId", R"({"ServerReturnCode":0,"gameSettings":"{}"})", false, "\"playerId\""},
        ReturnCodeCase{"PlayerIdZero", R"({"ServerReturnCode":0,"playerId":0,"gameSettings":"{}"})", false,
                       "\"playerId\""},
        ReturnCodeCase{"PlayerIdText", R"({"ServerReturnCode":0,"playerId":"12","gameSettings":"{}"})", false,
                       "\"playerId\""},
        ReturnCodeCase{"PlayerIdFraction", R"({"ServerReturnCode":0,"playerId":1.5,"gameSettings":"{}"})",
                       false, "\"playerId\""},
        ReturnCodeCase{"NoGameSettings", R"({"ServerReturnCode":0,"playerId":5})", false, "\"gameSettings\""},
        ReturnCodeCase{"GameSettingsNotJson", R"({"ServerReturnCode":0,"playerId":5,"gameSettings":"nope"})",
                       false, "\"gameSettings\""},
        ReturnCodeCase{"GameSettingsAList", R"({"ServerReturnCode":0,"playerId":5,"gameSettings":"[1]"})",
                       false, "\"gameSettings\""},
        ReturnCodeCase{"GameSettingsNotAText", R"({"ServerReturnCode":0,"playerId":5,"gameSettings":{}})",
                       false, "\"gameSettings\""},
        ReturnCodeCase{"AbTestWithoutGroup", Answer(R"("ServerReturnCode":0,"abTestId":3,)"), false,
                       "\"abTestGroup\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VelGmTest, AbTestAndServerTimeAreTakenFromTheAnswer) {
  const auto now = ZintarGM::UtcClock::Now();
  // Numbers are accepted in several forms: 4.0 is taken as test 4 and the text "2" as group 2,
  // while absent members give 0. A serverTime of 0 or below yields MinValue instead of a real
  // time.
  struct Case {
    std::string members;
    std::int32_t abTestId, abTestGroup;
    ZintarUtils::CalendarTime expectedServerTime;
  } cases[] = {
      {R"("ServerReturnCode":0,"abTestId":4.0,"abTestGroup":"2","serverTime":0,)", 4, 2,
       ZintarUtils::DateTimeExtensions::MinValue},
      {R"("ServerReturnCode":0,"serverTime":-5,)", 0, 0, ZintarUtils::DateTimeExtensions::MinValue},
      {R"("ServerReturnCode":0,"serverTime":)" + std::to_string(now.time_since_epoch().count() - 60000) + ",",
       0, 0, now - std::chrono::minutes(1)},
  };
  for (const Case& c : cases) {
    // The facade's state is static, so each case needs the engine reset before it can initialize
    // again.
    platform::Engine::Reset();
    Tracker().SetFault("initialize", BodyFault(Answer(c.members)));
    // Freezes the clock at the moment the last case was built from. Its serverTime is 60000 ms
    // earlier, so the expected result is exactly `now` minus one minute, however long the exchange
    // takes.
    ZintarGM::UtcClock::Override([now] { return now; });
    StartClient();
    ASSERT_TRUE(StepUntilStatus(Status::Initialized)) << c.members;
    EXPECT_EQ(VelGm::Config()->AbTestId, c.abTestId);
    EXPECT_EQ(VelGm::Config()->AbTestGroup, c.abTestGroup);
    EXPECT_EQ(VelGm::ServerTimeNow(), c.expectedServerTime) << c.members;
    // This value comes from the text nested in the answer, which shows that the inner JSON was
    // parsed as well.
    EXPECT_FLOAT_EQ(VelGm::GameSettings().MinClientVersion(), 1.2f);
  }
}

TEST_F(VelGmTest, WithoutAGameIdNothingStarts) {
  Tracker();
  StartClient(0);
  // Longer than the 10 s retry delay, so a retry after the refused start would show up too.
  StepSeconds(12);
  EXPECT_TRUE(log->Contains(platform::LogChannel::Error, "Please change default gameId to a valid value!"));
  EXPECT_EQ(VelGm::Status(), Status::NotStarted);
  EXPECT_TRUE(Initializes().empty());
}

TEST_F(VelGmTest, DoAfterInitializedRunsInSubscriptionOrderOrAtOnce) {
  Tracker();
  std::vector<std::string> order;
  VelGm::DoAfterInitialized([&] { order.push_back("first"); });
  auto direct = VelGm::Initialized.SubscribeScoped(
      [&](const VelGm::Parameters&, const VelGmGameSettings&) { order.push_back("subscriber"); });
  VelGm::DoAfterInitialized([&](const VelGm::Parameters& parameters, const VelGmGameSettings&) {
    // This overload is handed the tracker's answer, in which playerId is a member.
    order.push_back(parameters.Contains("playerId") ? "with answer" : "without answer");
  });
  StartClient();
  ASSERT_TRUE(StepUntilStatus(Status::Initialized));
  EXPECT_EQ(order, (std::vector<std::string>{"first", "subscriber", "with answer"}));

  VelGm::DoAfterInitialized([&] { order.push_back("late"); });
  // Checked without running a frame in between: once initialized, the handler runs inside the
  // DoAfterInitialized call itself.
  EXPECT_EQ(order.back(), "late");
  // The one left is the direct subscription, which lives as long as `direct`. The late handler was
  // not added either, since it had already run.
  EXPECT_EQ(VelGm::Initialized.Count(), 1u) << "the one-shot handlers left";
}

TEST_F(VelGmTest, TheEnvelopeComesFirstInEveryRequest) {
  StartClient(42, "key with spaces & signs=");
  // The form takes its secret and game id from the configuration given to Initialize, so the
  // client must have been started, though no answer is needed.
  const platform::HttpForm form = VelGm::CreateRequest();
  ASSERT_EQ(form.Fields().size(), 3u);
  EXPECT_EQ(form.Fields()[0], (platform::HttpForm::Field{"clientApiVersion", "1.2"}));
  // Fields hold the raw text; the spaces, & and = are not yet encoded at this stage.
  EXPECT_EQ(form.Fields()[1], (platform::HttpForm::Field{"secretKey", "key with spaces & signs="}));
  EXPECT_EQ(form.Fields()[2], (platform::HttpForm::Field{"gameId", "42"}));
  VelGm::VelGmTrackerUrl = "https://tracker.example/tracker";
  // EndpointUrl puts the slash between base and endpoint, so the base is set without one at its
  // end.
  EXPECT_EQ(VelGm::EndpointUrl("updatePlayerProgress"),
            "https://tracker.example/tracker/updatePlayerProgress");
}

TEST_F(VelGmTest, WaitUntilWithTimeoutCountsScaledFrameTime) {
  bool condition = false;
  // The time is counted off when the condition is evaluated, by the current frame's length, and
  // not by a clock. From 0.1 the first call leaves 0.05 and returns false; the second takes off
  // another 0.05 and returns true, although no new frame has run. Evaluating it more than once a
  // frame therefore shortens the timeout.
  platform::WaitUntil wait = VelGm::WaitUntilWithTimeout(0.1f, [&] { return condition; });
  Step(1, 0.05);
  EXPECT_FALSE(wait.condition());  // 0.05 left after this frame's 0.05
  EXPECT_TRUE(wait.condition());   // counted off
  // With 10 s to go the timeout cannot be what ends this wait, so a true result comes from the
  // caller's condition.
  platform::WaitUntil early = VelGm::WaitUntilWithTimeout(10.0f, [&] { return condition; });
  condition = true;
  EXPECT_TRUE(early.condition());
}

// Success needs a JSON object whose code reads as 0, be it a number or a text with blanks or a
// plus sign around it. A null or missing code fails, as does text that is no JSON.
TEST(VelGmHelper, ServerResultRule) {
  struct Case {
    const char* text;
    bool success;
    bool isMap;
  } cases[] = {
      {R"({"ServerReturnCode":0})", true, true},
      {R"({"ServerReturnCode":"0"})", true, true},
      {R"({"ServerReturnCode":" 0 "})", true, true},
      {R"({"ServerReturnCode":"+0"})", true, true},
      {R"({"ServerReturnCode":3})", false, true},
      {R"({"ServerReturnCode":null})", false, true},
      {R"({"other":1})", false, true},
      {"[]", false, false},
      {"", false, false},
      {"<html>502</html>", false, false},
  };
  for (const Case& c : cases) {
    JsonValue result;
    EXPECT_EQ(ZintarGM::VelGmHelper::GetServerResult(c.text, result), c.success) << c.text;
    // Checked apart from success: a refused answer such as code 3 still hands back its parsed
    // object, so the caller can look into it.
    EXPECT_EQ(result.IsObject(), c.isMap) << c.text;
  }
}

}  // namespace
