#include "tools/tracker-dev/TrackerServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/log/Log.h"
#include "platform/net/HttpClient.h"
#include "tests/support/TempDir.h"

using platform::HttpClient;
using platform::HttpForm;
using platform::HttpRequest;
using trackerdev::EndpointFault;
using trackerdev::TrackerOptions;
using trackerdev::TrackerServer;
using Json = nlohmann::json;

namespace {

bool PumpUntilDone(const HttpRequest& request, double seconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!request.IsDone() && std::chrono::steady_clock::now() < deadline) {
    HttpClient::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return request.IsDone();
}

class TrackerServerTest : public ::testing::Test {
 protected:
  void StartServer(TrackerOptions options = {}) {
    options.dataDir = DataDir();
    _server = std::make_unique<TrackerServer>(std::move(options));
    ASSERT_TRUE(_server->Start());
  }

  std::shared_ptr<HttpRequest> Post(const std::string& endpoint, const HttpForm& form, bool chunked = false) {
    platform::HttpRequestOptions options;
    options.chunked = chunked;
    options.caFile = _server->CaFile().string();
    options.timeoutSeconds = 10;
    auto request = HttpClient::PostForm(_server->BaseUrl() + "/" + endpoint, form, options);
    EXPECT_TRUE(PumpUntilDone(*request));
    return request;
  }

  Json PostJson(const std::string& endpoint, const HttpForm& form) {
    auto request = Post(endpoint, form);
    EXPECT_EQ(request->Status(), 200) << request->Error();
    return Json::parse(request->Body(), nullptr, false);
  }

  static HttpForm InitializeForm(const std::string& deviceId) {
    HttpForm form;
    form.Add("clientApiVersion", "1.2").Add("secretKey", "s3cret").Add("gameId", "7");
    form.Add("platform", "2").Add("environment", "3").Add("deviceId", deviceId);
    return form;
  }

  std::filesystem::path DataDir() const { return _dir.Path() / "data"; }

  ck::test::TempDir _dir;
  std::unique_ptr<TrackerServer> _server;
};

TEST_F(TrackerServerTest, InitializeGivesEachDeviceOneStablePlayerIdAcrossRestarts) {
  StartServer();
  const Json first = PostJson("initialize", InitializeForm("device-a"));
  const Json other = PostJson("initialize", InitializeForm("device-b"));
  const Json again = PostJson("initialize", InitializeForm("device-a"));
  ASSERT_TRUE(first.is_object());
  EXPECT_EQ(first["ServerReturnCode"], 0);
  EXPECT_TRUE(first["playerId"].is_number_integer());
  EXPECT_EQ(again["playerId"], first["playerId"]);
  EXPECT_NE(other["playerId"], first["playerId"]);

  const auto before = std::chrono::system_clock::now();
  _server->Stop();
  StartServer();
  const Json restarted = PostJson("initialize", InitializeForm("device-a"));
  EXPECT_EQ(restarted["playerId"], first["playerId"]);
  const auto serverTime = restarted["serverTime"].get<std::int64_t>();
  const auto beforeMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(before.time_since_epoch()).count();
  EXPECT_GE(serverTime, beforeMs - 1000);
  EXPECT_LE(serverTime, beforeMs + 60000);
}

TEST_F(TrackerServerTest, InitializeCarriesTheSettingsTextsWithSoundDefaults) {
  StartServer();
  const Json answer = PostJson("initialize", InitializeForm("d"));
  ASSERT_TRUE(answer["gameSettings"].is_string());
  ASSERT_TRUE(answer["settings"].is_string());
  const Json gameSettings = Json::parse(answer["gameSettings"].get<std::string>());
  EXPECT_EQ(gameSettings["trackProgress"], true);
  EXPECT_EQ(gameSettings["liveTuneEnabled"], true);
  EXPECT_TRUE(Json::parse(answer["settings"].get<std::string>()).is_object());

  _server->Stop();
  TrackerOptions options;
  options.gameSettings = R"({"trackProgress":false})";
  options.settings = R"({"idfaAuthorizationInterval":9})";
  options.initializeExtras = R"({"abTestId":4,"abTestGroup":2,"qualitySetting":7})";
  StartServer(options);
  const Json configured = PostJson("initialize", InitializeForm("d"));
  EXPECT_EQ(configured["gameSettings"], R"({"trackProgress":false})");
  EXPECT_EQ(configured["settings"], R"({"idfaAuthorizationInterval":9})");
  EXPECT_EQ(configured["abTestId"], 4);
  EXPECT_EQ(configured["qualitySetting"], 7);
  EXPECT_EQ(configured["ServerReturnCode"], 0);
}

TEST_F(TrackerServerTest, InitializeWithoutDeviceIdIsRefusedByReturnCode) {
  StartServer();
  HttpForm form;
  form.Add("clientApiVersion", "1.2");
  const Json answer = PostJson("initialize", form);
  EXPECT_NE(answer["ServerReturnCode"], 0);
  EXPECT_FALSE(answer.contains("playerId"));
}

TEST_F(TrackerServerTest, EveryOtherEndpointRecordsItsFormInOrderAndAnswersSuccess) {
  StartServer();
  for (const std::string& endpoint : TrackerServer::Endpoints()) {
    if (endpoint == "initialize") continue;
    HttpForm form;
    form.Add("clientApiVersion", "1.2").Add("zeta", endpoint).Add("alpha", "a b&c=d");
    const Json answer = PostJson(endpoint, form);
    EXPECT_EQ(answer, Json::parse(R"({"ServerReturnCode":0})")) << endpoint;
    const auto received = _server->Requests(endpoint);
    ASSERT_EQ(received.size(), 1u) << endpoint;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"clientApiVersion", "1.2"}, {"zeta", endpoint}, {"alpha", "a b&c=d"}};
    EXPECT_EQ(received[0].fields, expected) << endpoint;
  }
  EXPECT_EQ(_server->Requests().size(), TrackerServer::Endpoints().size() - 1);
}

TEST_F(TrackerServerTest, ParsesChunkedFormBodies) {
  StartServer();
  HttpForm form;
  form.Add("k", "v w");
  auto request = Post("payment", form, /*chunked=*/true);
  EXPECT_EQ(request->Status(), 200) << request->Error();
  const auto received = _server->Requests("payment");
  ASSERT_EQ(received.size(), 1u);
  ASSERT_NE(received[0].Field("k"), nullptr);
  EXPECT_EQ(*received[0].Field("k"), "v w");
  ASSERT_NE(received[0].Header("transfer-encoding"), nullptr);
  EXPECT_EQ(*received[0].Header("transfer-encoding"), "chunked");
}

TEST_F(TrackerServerTest, UnknownEndpointIsNotFoundAndNotRecorded) {
  StartServer();
  auto request = Post("noSuchThing", HttpForm().Add("a", "b"));
  EXPECT_EQ(request->Status(), 404);
  EXPECT_TRUE(_server->Requests().empty());
}

TEST_F(TrackerServerTest, FaultsChangeTheAnswerOfTheirEndpointOnly) {
  StartServer();
  struct Case {
    const char* name;
    EndpointFault fault;
    int status;
    std::string body;  // empty: the normal answer with the return code below
    int returnCode;
  };
  EndpointFault status500;
  status500.httpStatus = 500;
  EndpointFault customBody;
  customBody.body = "not json";
  EndpointFault returnCode3;
  returnCode3.serverReturnCode = 3;
  const Case cases[] = {
      {"status", status500, 500, "", 0},
      {"body", customBody, 200, "not json", 0},
      {"return code", returnCode3, 200, "", 3},
  };
  for (const Case& c : cases) {
    _server->SetFault("payment", c.fault);
    auto faulted = Post("payment", HttpForm());
    EXPECT_EQ(faulted->Status(), c.status) << c.name;
    if (!c.body.empty()) {
      EXPECT_EQ(faulted->Body(), c.body) << c.name;
    } else {
      EXPECT_EQ(Json::parse(faulted->Body())["ServerReturnCode"], c.returnCode) << c.name;
    }
    auto untouched = Post("performance", HttpForm());
    EXPECT_EQ(untouched->Status(), 200) << c.name;
    EXPECT_EQ(Json::parse(untouched->Body())["ServerReturnCode"], 0) << c.name;
  }
  _server->ClearFaults();
  EXPECT_EQ(Post("payment", HttpForm())->Status(), 200);
}

TEST_F(TrackerServerTest, CountedFaultAppliesToThatManyRequests) {
  StartServer();
  EndpointFault fault;
  fault.httpStatus = 503;
  fault.count = 2;
  _server->SetFault("initialize", fault);
  EXPECT_EQ(Post("initialize", InitializeForm("d"))->Status(), 503);
  EXPECT_EQ(Post("initialize", InitializeForm("d"))->Status(), 503);
  EXPECT_EQ(Post("initialize", InitializeForm("d"))->Status(), 200);
  EXPECT_EQ(_server->Requests("initialize").size(), 3u);
}

TEST_F(TrackerServerTest, DelayedAndDroppedAnswers) {
  StartServer();
  EndpointFault delayed;
  delayed.delaySeconds = 0.4;
  _server->SetFault("performance", delayed);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Post("performance", HttpForm())->Status(), 200);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(390));

  EndpointFault dropped;
  dropped.dropConnection = true;
  _server->SetFault("performance", dropped);
  auto request = Post("performance", HttpForm().Add("kept", "yes"));
  EXPECT_EQ(request->Status(), 0);
  EXPECT_FALSE(request->Error().empty());
  // The dropped one was still recorded (the client may try it once more on a fresh connection).
  EXPECT_GE(_server->Requests("performance").size(), 2u);
}

TEST_F(TrackerServerTest, DroppedConnectionOverPlainHttp) {
  TrackerOptions options;
  options.https = false;
  StartServer(options);
  EndpointFault dropped;
  dropped.dropConnection = true;
  _server->SetFault("payment", dropped);
  auto request = Post("payment", HttpForm());
  EXPECT_EQ(request->Status(), 0);
  EXPECT_FALSE(request->Error().empty());
  _server->ClearFaults();
  EXPECT_EQ(Post("payment", HttpForm())->Status(), 200);  // the server still serves
}

TEST_F(TrackerServerTest, StopEndsADelayedAnswerAtOnce) {
  StartServer();
  EndpointFault delayed;
  delayed.delaySeconds = 30;
  _server->SetFault("payment", delayed);
  platform::HttpRequestOptions options;
  options.caFile = _server->CaFile().string();
  auto request = HttpClient::PostForm(_server->BaseUrl() + "/payment", HttpForm(), options);
  for (int i = 0; i < 2000 && _server->Requests("payment").empty(); ++i) {
    HttpClient::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto start = std::chrono::steady_clock::now();
  _server->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(PumpUntilDone(*request));
  EXPECT_NE(request->Status(), 200);
}

TEST_F(TrackerServerTest, MakesItsCertificatesOnceAndReusesThem) {
  StartServer();
  const auto dir = DataDir();
  EXPECT_EQ(std::filesystem::status(dir).permissions(), std::filesystem::perms::owner_all);
  const auto ca = trackerdev::ReadTextFile(dir / "ca.pem");
  const auto certificate = trackerdev::ReadTextFile(dir / "server.pem");
  ASSERT_TRUE(ca && certificate);
  ASSERT_TRUE(std::filesystem::exists(dir / "server-key.pem"));
  struct stat keyStat {};
  ASSERT_EQ(stat((dir / "server-key.pem").c_str(), &keyStat), 0);
  EXPECT_EQ(keyStat.st_mode & 0777, 0600u);
  EXPECT_EQ(_server->CaFile(), dir / "ca.pem");

  _server->Stop();
  StartServer();
  EXPECT_EQ(trackerdev::ReadTextFile(dir / "ca.pem"), ca);
  EXPECT_EQ(trackerdev::ReadTextFile(dir / "server.pem"), certificate);
  EXPECT_EQ(Post("payment", HttpForm())->Status(), 200);
}

TEST_F(TrackerServerTest, ReplacesAnUnusableStoredCertificate) {
  StartServer();
  _server->Stop();
  const auto dir = DataDir();
  const auto oldCa = trackerdev::ReadTextFile(dir / "ca.pem");
  ASSERT_TRUE(trackerdev::WriteTextFile(dir / "server.pem", "garbage", false));
  StartServer();
  EXPECT_NE(trackerdev::ReadTextFile(dir / "ca.pem"), oldCa);
  EXPECT_EQ(Post("payment", HttpForm())->Status(), 200);
}

TEST_F(TrackerServerTest, CertificateNamesLocalhostAsWell) {
  StartServer();
  platform::HttpRequestOptions options;
  options.caFile = _server->CaFile().string();
  auto request = HttpClient::PostForm(
      "https://localhost:" + std::to_string(_server->Port()) + "/tracker/payment", HttpForm(), options);
  ASSERT_TRUE(PumpUntilDone(*request));
  EXPECT_EQ(request->Status(), 200) << request->Error();
}

TEST_F(TrackerServerTest, PlainHttpOption) {
  TrackerOptions options;
  options.https = false;
  StartServer(options);
  EXPECT_EQ(_server->BaseUrl().rfind("http://127.0.0.1:", 0), 0u);
  EXPECT_TRUE(_server->CaFile().empty());
  EXPECT_EQ(PostJson("initialize", InitializeForm("d"))["ServerReturnCode"], 0);
}

TEST_F(TrackerServerTest, ListingAndFaultsOverHttpForPeople) {
  TrackerOptions options;
  options.https = false;
  StartServer(options);
  PostJson("initialize", InitializeForm("dev-1"));
  PostJson("payment", HttpForm().Add("receipt", "r\xC3\xBC"));

  httplib::Client admin("127.0.0.1", _server->Port());
  auto listing = admin.Get("/dev/requests");
  ASSERT_TRUE(listing);
  const Json all = Json::parse(listing->body);
  ASSERT_EQ(all["requests"].size(), 2u);
  const Json& initialize = all["requests"][0];
  EXPECT_EQ(initialize["endpoint"], "initialize");
  EXPECT_EQ(initialize["fields"][0], Json::parse(R"({"name":"clientApiVersion","value":"1.2"})"));
  EXPECT_EQ(initialize["fields"][1]["value"], "***");  // the secret key is never shown
  EXPECT_EQ(initialize["fields"][5]["value"], "dev-1");
  EXPECT_EQ(*_server->Requests("initialize")[0].Field("secretKey"), "s3cret");

  auto filtered = admin.Get("/dev/requests?endpoint=payment");
  ASSERT_TRUE(filtered);
  const Json payments = Json::parse(filtered->body)["requests"];
  ASSERT_EQ(payments.size(), 1u);
  EXPECT_EQ(payments[0]["fields"][0]["value"], "r\xC3\xBC");

  auto setFault = admin.Post("/dev/faults/payment", R"({"httpStatus":502,"count":1})", "application/json");
  ASSERT_TRUE(setFault);
  EXPECT_EQ(setFault->status, 200);
  EXPECT_EQ(Post("payment", HttpForm())->Status(), 502);
  EXPECT_EQ(Post("payment", HttpForm())->Status(), 200);
  auto badFault = admin.Post("/dev/faults/payment", "[1]", "application/json");
  ASSERT_TRUE(badFault);
  EXPECT_EQ(badFault->status, 400);

  ASSERT_TRUE(admin.Delete("/dev/requests"));
  EXPECT_TRUE(_server->Requests().empty());
}

TEST_F(TrackerServerTest, StartFailsCleanlyOnBadSettingsOrABusyPort) {
  platform::LogCapture capture;
  TrackerOptions bad;
  bad.dataDir = _dir.Path();
  bad.gameSettings = "{not json";
  TrackerServer badServer(bad);
  EXPECT_FALSE(badServer.Start());
  EXPECT_TRUE(capture.Contains(platform::LogChannel::Error, "not a JSON object"));

  StartServer();
  TrackerOptions clash;
  clash.dataDir = _dir.Path() / "other";
  clash.port = _server->Port();
  TrackerServer second(clash);
  EXPECT_FALSE(second.Start());
  EXPECT_TRUE(capture.Contains(platform::LogChannel::Error, "cannot bind"));
}

}  // namespace
