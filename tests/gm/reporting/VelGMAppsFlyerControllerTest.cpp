// The attribution bridge on the real client and the real attribution SDK: the host component and the
// bridge in the scene, the local tracker for the client, and tracker-dev's attribution service on
// loopback HTTPS for the SDK.
#include "gm/reporting/VelGMAppsFlyerController.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "gm/core/VelGmConfig.h"
#include "gm/core/VelGmIDFAController.h"
#include "platform/attribution/AttributionSdk.h"
#include "tests/gm/reporting/ReportingFixture.h"
#include "tests/platform/attribution/AttributionService.h"

namespace {

using ZintarGM::VelGmConfig;
using ZintarGMAppsFlyer::VelGMAppsFlyerController;
using Json = nlohmann::ordered_json;

// The events must carry this id as their "app_id". The base fixture sets no package id, and
// without one the SDK does not initialize.
constexpr const char* kPackageId = "com.example.attribution.test";

// Adds the attribution service and the bridge to the reporting fixture. A test sets up the
// service's answers first, then calls Start, then steps frames until the requests it expects have
// arrived.
class VelGMAppsFlyerControllerTest : public ck::test::ReportingFixture {
 protected:
  void SetUp() override {
    ReportingFixture::SetUp();
    platform::DeviceFacts facts;
    facts.operatingSystem = "Debian GNU/Linux 12 (bookworm)";
    facts.model = "Bench";
    facts.uniqueId = "aaaabbbbccccddddaaaabbbbccccdddd";
    facts.applicationVersion = "1.5";
    facts.packageId = kPackageId;
    // This replaces the facts set by the base fixture as a whole, so the device id and the others
    // have to be repeated beside the package id.
    platform::Device::OverrideFacts(facts);
  }

  // The client and the bridge as the scene has them; the SDK pointed at the service, or off.
  void Start(bool attributionOn = true) {
    // The SDK has to be pointed at the local service before the bridge exists and frames run. With
    // attribution off, Configure is not called at all.
    if (attributionOn) {
      platform::AttributionSettings settings;
      settings.baseUrl = service.BaseUrl();
      settings.caFile = service.CaFile().string();
      platform::AttributionSdk::Configure(settings);
    }
    // The pointer refers to the component of the latest Start. After an engine reset a test must
    // call Start again before it uses the bridge.
    bridge = &platform::GameObject::Create("Attribution").AddComponent<VelGMAppsFlyerController>();
    checks.clear();
    // The listener is attached before the client starts and frames run, so an early answer cannot
    // be missed. The list is emptied first, so it holds what this start reported and nothing from
    // an earlier one.
    _check = bridge->DeeplinkCheckCompleted.SubscribeScoped(
        [this](bool hasStatus) { checks.push_back(hasStatus); });
    StartClient();
  }

  // Frames until the service has been asked for conversion data more than `before` times and the
  // answer is in.
  bool WaitForConversionData(size_t before = 0, double seconds = 10) {
    return StepUntil(
        [this, before] {
          // The service counts a request when it arrives, which is before the client has its
          // answer. Waiting for the in-flight count to reach zero as well covers the second half.
          return service.Requests("/attribution/conversion-data").size() > before &&
                 platform::HttpClient::InFlightCount() == 0;
        },
        seconds);
  }

  // Parses the posted events in the order the service received them, so tests can address them by
  // index. A body that is not JSON throws and fails the test.
  std::vector<Json> Events() {
    std::vector<Json> events;
    for (const auto& received : service.Requests("/attribution/events"))
      events.push_back(Json::parse(received.body));
    return events;
  }
  // Waits for arrival at the service, not for the answers. A test that depends on the client
  // having handled the answers calls Settle afterwards.
  bool StepUntilEvents(size_t count) {
    return StepUntil([&] { return service.Requests("/attribution/events").size() >= count; });
  }

  // The folder is declared before the service because members are built in declaration order and
  // the service takes the folder's path. Destruction runs the other way, so the folder outlives
  // the service.
  ck::test::TempDir serviceDir;
  ck::test::AttributionService service{serviceDir.Path()};
  VelGMAppsFlyerController* bridge = nullptr;
  std::vector<bool> checks;

 private:
  platform::Subscription _check;
};

// Two fields of the answer decide the outcome. A first launch gets the data stored and forwarded;
// "af_status" decides the session kind, where "Organic" means no deeplink and a missing status
// counts as one. The listener is told whether a status was present.
TEST_F(VelGMAppsFlyerControllerTest, ConversionDataIsFilteredStoredOnFirstLaunchAndForwarded) {
  struct Case {
    const char* name;
    Json answer;
    bool stored;
    bool deeplinkSession;
    bool listenerGets;
    const char* line;
  };
  // The values mix text, numbers, booleans and a null, so the filter has to go by field name and
  // not by the kind of value.
  const Json excludedAll = {{"click_time", "t"},
                            {"is_branded_link", false},
                            {"ts", 1},
                            {"agency", "a"},
                            {"http_referrer", "r"},
                            {"af_cpi", 1.5},
                            {"cost_cents_USD", 10},
                            {"is_universal_link", false},
                            {"iscache", true},
                            {"af_click_lookback", "7d"},
                            {"af_r", "x"},
                            {"clickid", "c"},
                            {"redirect_response_data", nullptr},
                            {"orig_cost", "0"},
                            {"match_type", "id"},
                            {"retargeting_conversion_type", "none"},
                            {"af_message", "organic install"}};
  Json organic = {
      {"af_status", "Organic"}, {"is_first_launch", true}, {"install_time", "2024-05-01 10:00:00.000"}};
  // Merging puts the unwanted fields beside the three that matter, so the first case checks the
  // filter on a realistic mixed answer.
  organic.update(excludedAll);
  const Case cases[] = {
      {"first-launch organic", organic, true, false, true, "Valid deeplink could NOT be found!"},
      {"no status",
       {{"media_source", "ads"}, {"is_first_launch", true}},
       true,
       true,
       false,
       "Valid Deeplink is FOUND!"},
      {"later launch",
       {{"af_status", "Non-organic"}, {"is_first_launch", false}},
       false,
       true,
       true,
       "Valid Deeplink is FOUND!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must look like a fresh install. Without deleting the preferences, the data and the
    // accepted flag stored by the first case would still be there and would stop the second case
    // from forwarding.
    platform::Engine::Reset();
    platform::Preferences::DeleteAll();
    service.SetConversionData(c.answer.dump());
    log->Clear();
    // The service and the tracker keep their received requests across the cases, so both counts
    // are taken before the start and the checks below look at the difference.
    const size_t asked = service.Requests("/attribution/conversion-data").size();
    const size_t forwarded = Requests("updatePlayerAppsFlyerAttributes").size();
    Start();
    ASSERT_TRUE(WaitForConversionData(asked));
    Settle();

    EXPECT_TRUE(bridge->IsDeeplinkCheckCompleted());
    // Comparing the whole list also proves that the listener was called exactly once.
    EXPECT_EQ(checks, std::vector<bool>{c.listenerGets});
    EXPECT_EQ(bridge->IsDeeplinkSession(), c.deeplinkSession);
    EXPECT_TRUE(Logged(c.line));
    const std::optional<std::string> stored = VelGmConfig::ConversionData();
    ASSERT_EQ(stored.has_value(), c.stored);
    // Forwarding is asked for whenever the tracker has not accepted the data yet; with nothing
    // stored the reporting facade has nothing to send.
    EXPECT_EQ(Requests("updatePlayerAppsFlyerAttributes").size() - forwarded, c.stored ? 1u : 0u);
    if (!c.stored) {
      EXPECT_TRUE(Logged("Conversion Data is EMPTY!"));
      continue;
    }
    const Json data = Json::parse(*stored);
    for (const std::string& key : bridge->ExcludedFieldList()) EXPECT_FALSE(data.contains(key)) << key;
    EXPECT_EQ(bridge->ExcludedFieldList().size(), 19u);
    // The service's answer has no such field; the bridge adds the SDK's device id to the data
    // before storing it.
    EXPECT_EQ(data.value("appsFlyerId", ""), platform::AttributionSdk::GetDeviceId());
    EXPECT_EQ(data.contains("af_status"), c.answer.contains("af_status"));
    // The tracker receives exactly the stored text, so the filtering and the added id apply to
    // both.
    EXPECT_EQ(Field(Requests("updatePlayerAppsFlyerAttributes").back(), "conversionData"), *stored);
    // The flag is set once the tracker has accepted the data; the next test shows that it stops a
    // later forward.
    EXPECT_TRUE(VelGmConfig::IsAttributionUpdated());
  }
}

TEST_F(VelGMAppsFlyerControllerTest, AnAcceptedAttributionIsNotForwardedAgainAndAFailureOnlyLogs) {
  // The flag is set before the start, as an earlier run would have left it. Conversion data is
  // still fetched, but it is not sent to the tracker again.
  VelGmConfig::SetIsAttributionUpdated(true);
  Start();
  ASSERT_TRUE(WaitForConversionData());
  Settle();
  EXPECT_TRUE(Logged("Attribution is ALREADY updated!"));
  EXPECT_TRUE(Requests("updatePlayerAppsFlyerAttributes").empty());

  platform::Engine::Reset();
  service.FailWith(503, "busy");
  // The first half has already made a request, so the wait has to be for one more than this count;
  // otherwise it would end at once.
  const size_t asked = service.Requests("/attribution/conversion-data").size();
  Start();
  ASSERT_TRUE(WaitForConversionData(asked));
  Settle();
  EXPECT_TRUE(Logged("didReceiveConversionDataWithError"));
  // A failed fetch leaves the check open and tells the listener nothing, so code waiting for the
  // result must cope with it never coming.
  EXPECT_FALSE(bridge->IsDeeplinkCheckCompleted());
  EXPECT_TRUE(checks.empty());
}

TEST_F(VelGMAppsFlyerControllerTest, TheFirstSessionIsReportedOncePerInstallWithItsSource) {
  Start();
  ASSERT_TRUE(StepUntilEvents(1));
  Settle();
  auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["event_name"], "FirstSession");
  // The event's values are posted as a string holding JSON text, not as a nested object, so the
  // comparison is with the exact text.
  EXPECT_EQ(events[0]["event_values"], R"({"Source":"Organic"})");
  EXPECT_EQ(events[0]["app_id"], kPackageId);
  // The customer id is the device's unique id from the facts set in SetUp.
  EXPECT_EQ(events[0]["customer_user_id"], "aaaabbbbccccddddaaaabbbbccccdddd");
  EXPECT_EQ(service.Requests("/attribution/events")[0].devKey, VelGMAppsFlyerController::kDefaultDevToken);

  // The preferences are kept here, unlike in the filtering test, because a second start of the
  // same install is what is being checked.
  platform::Engine::Reset();  // a second start of the same install
  Start();
  // There is no event to wait for, so the test runs some frames to give an unwanted second report
  // the chance to appear.
  Step(30);
  Settle();
  EXPECT_EQ(Events().size(), 1u) << "not on the second start";
}

TEST_F(VelGMAppsFlyerControllerTest, TheAuthorizationPromptIsReportedWithItsFactsInOrder) {
  Start();
  // The first session's event has to arrive before the prompt is raised, so that it takes index 0
  // and the two prompt events take 1 and 2.
  ASSERT_TRUE(StepUntilEvents(1));  // the first session
  // The three arguments become AtStart, IsInitial and Count. The status change below carries none
  // of them, so the bridge has to remember them for the "Denied" event, which repeats the same
  // values.
  ZintarGM::VelGmIDFAController::IDFANativeUiAuthorizationInitiated.Invoke(true, false, 2);
  bridge->OnAuthorizationStatusChanged(ZintarGM::Models::IDFAAuthorizationStatus::Denied);
  ASSERT_TRUE(StepUntilEvents(3));
  const auto events = Events();
  EXPECT_EQ(events[1]["event_name"], "ATTNativeOverlay");
  // Booleans and numbers are sent as text, with "True" and "False" capitalized.
  EXPECT_EQ(
      events[1]["event_values"],
      R"({"AbTestId":"0","AbTestGroup":"0","Result":"Initiated","AtStart":"True","IsInitial":"False","Count":"2"})");
  EXPECT_EQ(
      events[2]["event_values"],
      R"({"AbTestId":"0","AbTestGroup":"0","Result":"Denied","AtStart":"True","IsInitial":"False","Count":"2"})");
  EXPECT_TRUE(
      Logged("ATTNativeOverlay event Reported!\nAbTestId: 0\nAbTestGroup: 0\nResult: Denied\nAtStart: "
             "True\nIsInitial: False\nCount: 2"));
}

TEST_F(VelGMAppsFlyerControllerTest, LevelsReachedAreSentByName) {
  Start();
  ASSERT_TRUE(StepUntilEvents(1));
  for (int level : {1, 3}) bridge->SendLevelReachedEvent(level);
  ASSERT_TRUE(StepUntilEvents(3));
  const auto events = Events();
  // The level is part of the event's name, so the values stay an empty object. Levels 1 and 3 are
  // sent without 2 between them; the bridge does not require an unbroken sequence.
  EXPECT_EQ(events[1]["event_name"], "level_reached_1");
  EXPECT_EQ(events[2]["event_name"], "level_reached_3");
  EXPECT_EQ(events[2]["event_values"], "{}");
  EXPECT_TRUE(Logged("Sending level reached event: 3"));
}

TEST_F(VelGMAppsFlyerControllerTest, WithoutAttributionOrAnApplicationIdNoCallbackEverComes) {
  Start(false);
  // Nothing can be waited for when no callback is expected, so a fixed number of frames stands in
  // for the wait.
  Step(120);
  Settle();
  EXPECT_TRUE(Logged("Attribution is off"));
  EXPECT_FALSE(bridge->IsDeeplinkCheckCompleted());
  EXPECT_TRUE(checks.empty());
  EXPECT_TRUE(bridge->IsDeeplinkSession()) << "no status yet counts as a campaign session";

  platform::Engine::Reset();
  // These facts have no package id, while the SDK is pointed at the service this time, so the
  // missing id alone is what keeps it from initializing.
  platform::DeviceFacts facts;
  facts.uniqueId = "aaaabbbbccccddddaaaabbbbccccdddd";
  platform::Device::OverrideFacts(facts);
  Start();
  Step(60);
  Settle();
  EXPECT_TRUE(Logged("Appsflyer cannot be initialized since AndroidId cannot be found in the project."));
  // Started and initialized are separate states: the start call has been made, but without an
  // application id no conversion data is requested.
  EXPECT_TRUE(platform::AttributionSdk::IsStarted());
  EXPECT_FALSE(platform::AttributionSdk::IsInitialized());
  EXPECT_TRUE(service.Requests("/attribution/conversion-data").empty());
}

}  // namespace
