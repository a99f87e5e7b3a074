// The attribution service tracker-dev serves under /attribution, over its HTTPS, as the attribution
// SDK's transport meets it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "tests/support/TempDir.h"
#include "tools/tracker-dev/TrackerServer.h"

using trackerdev::EndpointFault;
using trackerdev::TrackerOptions;
using trackerdev::TrackerServer;
using Json = nlohmann::json;

namespace {

// Sent with the requests that must be let in. The key test later looks for this exact text in the
// served pages.
constexpr const char* kDevKey = "Hq3VtNz8LwPk2GsDx6RjaE";

// Puts an event body together by pasting text, with no escaping of its own. `values` lands inside
// a JSON string, so its quotes must arrive already escaped: the default holds \"Source\" with the
// backslashes, and parsing the body turns event_values into {"Source":"Organic"}.
std::string Event(const std::string& name, const std::string& values = R"({\"Source\":\"Organic\"})") {
  return R"({"app_id":"com.curvekick.game","device_id":"af-device-1","customer_user_id":"cu-1","event_name":")" +
         name + R"(","event_values":")" + values + R"(","event_time":"2024-05-06 07:08:09.123"})";
}

// Gives each test its own server on an empty data directory, so stored events and first launches
// start from nothing. Members are destroyed in reverse order: the client goes first, then the
// server, and the directory last, once nothing uses it.
class AttributionServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TrackerOptions options;
    options.dataDir = _dir.Path() / "data";
    _server = std::make_unique<TrackerServer>(options);
    ASSERT_TRUE(_server->Start());
    _client = std::make_unique<httplib::SSLClient>("127.0.0.1", _server->Port());
    // The client trusts the server's own CA file. With verification on, a bad certificate would
    // show as a request without a result, not as an HTTP status.
    _client->set_ca_cert_path(_server->CaFile().c_str());
    _client->enable_server_certificate_verification(true);
  }

  // A null `key` leaves the header out altogether, which is how the 401 case is reached.
  // `deviceId` goes into the form as it is, so it must not hold characters that need form
  // encoding.
  httplib::Result AskConversionData(const std::string& deviceId, const char* key = kDevKey) {
    httplib::Headers headers;
    if (key != nullptr) headers.emplace("X-Dev-Key", key);
    return _client->Post("/attribution/conversion-data", headers,
                         "app_id=com.curvekick.game&device_id=" + deviceId,
                         "application/x-www-form-urlencoded");
  }

  // The key goes with each event, so a refusal seen through this helper comes from the body.
  httplib::Result PostEvent(const std::string& body) {
    return _client->Post("/attribution/events", {{"X-Dev-Key", kDevKey}}, body, "application/json");
  }

  ck::test::TempDir _dir;
  std::unique_ptr<TrackerServer> _server;
  std::unique_ptr<httplib::SSLClient> _client;
};

TEST_F(AttributionServiceTest, ConversionDataIsOrganicAndFirstLaunchOnlyOnTheFirstAsk) {
  EXPECT_EQ(_server->AttributionUrl(),
            "https://127.0.0.1:" + std::to_string(_server->Port()) + "/attribution");
  auto first = AskConversionData("af-device-1");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  const Json data = Json::parse(first->body);
  EXPECT_EQ(data["af_status"], "Organic");
  EXPECT_EQ(data["is_first_launch"], true);
  const std::string installTime = data["install_time"];
  // The time itself can't be known here, so only its length is compared: 23 characters, down to
  // the milliseconds.
  EXPECT_EQ(installTime.size(), std::string("2024-05-06 07:08:09.123").size());

  auto again = AskConversionData("af-device-1");
  ASSERT_TRUE(again);
  const Json later = Json::parse(again->body);
  EXPECT_EQ(later["is_first_launch"], false);
  // The install time belongs to the first ask and must not move on later ones.
  EXPECT_EQ(later["install_time"], installTime);
  // First launch is kept per device: a second device still gets true after the first one has used
  // up its own.
  EXPECT_EQ(Json::parse(AskConversionData("af-device-2")->body)["is_first_launch"], true);

  // The first ask is remembered across a restart, like the tracker's players.
  _server->Stop();
  ASSERT_TRUE(_server->Start());
  // The client is built anew from the restarted server's port and CA file, so nothing here relies
  // on the old connection or on the port staying the same.
  _client = std::make_unique<httplib::SSLClient>("127.0.0.1", _server->Port());
  _client->set_ca_cert_path(_server->CaFile().c_str());
  _client->enable_server_certificate_verification(true);
  EXPECT_EQ(Json::parse(AskConversionData("af-device-1")->body)["is_first_launch"], false);
}

TEST_F(AttributionServiceTest, ConversionDataSetForADeviceIsAnsweredAsSet) {
  // is_first_launch is true on purpose: by default the second ask would answer false, so getting
  // true twice proves the set data is returned untouched.
  const std::string campaign =
      R"({"af_status":"Non-organic","media_source":"partner","campaign":"spring","is_first_launch":true})";
  httplib::Client admin("127.0.0.1", _server->Port());
  httplib::SSLClient dev("127.0.0.1", _server->Port());
  dev.set_ca_cert_path(_server->CaFile().c_str());
  dev.enable_server_certificate_verification(true);
  auto set = dev.Post("/dev/attribution/conversion-data/af-device-9", campaign, "application/json");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->status, 200);
  // Both sides are parsed first, so key order and spacing don't matter.
  EXPECT_EQ(Json::parse(AskConversionData("af-device-9")->body), Json::parse(campaign));
  EXPECT_EQ(Json::parse(AskConversionData("af-device-9")->body),
            Json::parse(campaign));  // as set, every time
  // Data set for one device leaves the others on the organic default.
  EXPECT_EQ(Json::parse(AskConversionData("other")->body)["af_status"], "Organic");

  // Valid JSON, but an array where an object is needed.
  auto notObject = dev.Post("/dev/attribution/conversion-data/af-device-9", "[1]", "application/json");
  ASSERT_TRUE(notObject);
  EXPECT_EQ(notObject->status, 400);
  // An empty af_status is kept as set and not replaced by "Organic".
  EXPECT_TRUE(_server->SetConversionData("af-device-8", R"({"af_status":""})"));
  EXPECT_EQ(Json::parse(AskConversionData("af-device-8")->body)["af_status"], "");
}

TEST_F(AttributionServiceTest, EventsAreStoredAndRefusedWhenNotTheAgreedObject) {
  auto accepted = PostEvent(Event("level_reached_3", "{}"));
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->status, 200);
  EXPECT_EQ(Json::parse(accepted->body), Json::parse(R"({"status":"ok"})"));
  ASSERT_TRUE(PostEvent(Event("FirstSession")));

  // One body for each rule: not JSON, JSON that is no object, an empty event name, and
  // event_values holding an array instead of an object.
  for (const std::string& bad : {std::string("not json"), std::string("[]"), Event(""), Event("x", "[]")}) {
    auto refused = PostEvent(bad);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400) << bad;
    // value() yields "" when the field is missing, so this catches both a missing and an empty
    // error text.
    EXPECT_FALSE(Json::parse(refused->body).value("error", "").empty()) << bad;
  }
  const auto events = _server->Store().AttributionEvents();
  // Six posts, two of them stored, in the order they came.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].value.eventName, "level_reached_3");
  EXPECT_EQ(events[1].value.eventName, "FirstSession");
  // The backslashes of Event's default are gone: parsing the body removed that layer, and the
  // inner JSON is stored as text.
  EXPECT_EQ(events[1].value.eventValues, R"({"Source":"Organic"})");
  EXPECT_EQ(events[1].value.customerUserId, "cu-1");
  // Two accepted and four refused make 6. The list runs from the oldest, so index 2 is the first
  // refused body.
  EXPECT_EQ(_server->Requests("attribution/events").size(), 6u);  // refused ones are listed, marked failed
  EXPECT_TRUE(_server->Requests("attribution/events")[2].failed);
}

TEST_F(AttributionServiceTest, TheDeveloperKeyIsRequiredAndNeverShown) {
  auto withoutKey = AskConversionData("d", nullptr);
  ASSERT_TRUE(withoutKey);
  EXPECT_EQ(withoutKey->status, 401);
  // The key is right here but device_id is missing, so the answer is 400, not 401.
  auto badForm = _client->Post("/attribution/conversion-data", {{"X-Dev-Key", kDevKey}}, "app_id=a",
                               "application/x-www-form-urlencoded");
  ASSERT_TRUE(badForm);
  EXPECT_EQ(badForm->status, 400);
  ASSERT_TRUE(PostEvent(Event("FirstSession")));

  httplib::SSLClient dev("127.0.0.1", _server->Port());
  dev.set_ca_cert_path(_server->CaFile().c_str());
  dev.enable_server_certificate_verification(true);
  for (const char* page : {"/dev/requests", "/", "/dev/dashboard.json"}) {
    auto shown = dev.Get(page);
    ASSERT_TRUE(shown) << page;
    EXPECT_EQ(shown->status, 200) << page;
    EXPECT_EQ(shown->body.find(kDevKey), std::string::npos) << page;
  }
  const Json listing = Json::parse(dev.Get("/dev/requests?endpoint=attribution/events")->body);
  // Only the listing masks the header. The server's in-process record below keeps the real key,
  // and its lookup ignores case: sent as X-Dev-Key, found as x-dev-key.
  EXPECT_EQ(listing["requests"][0]["headers"]["X-Dev-Key"], "***");
  EXPECT_EQ(*_server->Requests("attribution/events")[0].Header("x-dev-key"), kDevKey);
}

TEST_F(AttributionServiceTest, FaultsApplyUnderTheirOwnNames) {
  EndpointFault unavailable;
  unavailable.httpStatus = 503;
  // A count of 1 is used up by a single request, so the first ask gets 503 and the second 200.
  unavailable.count = 1;
  _server->SetFault("attribution/conversion-data", unavailable);
  EndpointFault dropped;
  dropped.dropConnection = true;
  dropped.count = 1;
  _server->SetFault("attribution/events", dropped);
  EXPECT_EQ(AskConversionData("d")->status, 503);
  EXPECT_EQ(AskConversionData("d")->status, 200);
  // A result without a response converts to false, which is how a dropped connection looks to this
  // client.
  EXPECT_FALSE(PostEvent(Event("FirstSession")));  // no answer
  auto retried = PostEvent(Event("FirstSession"));
  ASSERT_TRUE(retried);
  EXPECT_EQ(retried->status, 200);
  EXPECT_EQ(_server->Store().AttributionEvents().size(), 2u);  // the dropped one was received all the same
}

}  // namespace
