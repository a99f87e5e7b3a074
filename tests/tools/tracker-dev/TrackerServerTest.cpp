/*
 * Runs TrackerServer inside the test process, sends it requests through the platform's HTTP
 * client, httplib or a raw socket, and compares what the client saw with what the server recorded.
 * The fixture must start a server before it posts, since the address and CA file come from the
 * running server. Its data directory lasts for the whole test, so a second start finds the
 * certificates and player ids of the first. Faults are set on the server object or through its
 * /dev pages and alter the answers, while the requests are still recorded and, where readable,
 * turned into reports in the store.
 */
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
#include "tests/tools/tracker-dev/RawConnection.h"
#include "tools/tracker-dev/ClosedPort.h"

using platform::HttpClient;
using platform::HttpForm;
using platform::HttpRequest;
using trackerdev::EndpointFault;
using trackerdev::TrackerOptions;
using trackerdev::TrackerServer;
using Json = nlohmann::json;

namespace {

// Drives the client from the test's own thread until the request ends or the time is up. The
// result is false only if the request is still running; a request that failed also counts as done.
bool PumpUntilDone(const HttpRequest& request, double seconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!request.IsDone() && std::chrono::steady_clock::now() < deadline) {
    HttpClient::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return request.IsDone();
}

// Gives each test its own temporary directory and at most one main server; tests that need a
// second server build it themselves.
class TrackerServerTest : public ::testing::Test {
 protected:
  void StartServer(TrackerOptions options = {}) {
    // Replaces whatever directory the caller set, so that every start within a test shares the
    // same stored files.
    options.dataDir = DataDir();
    // The new server is constructed before the assignment destroys the old one, so tests that
    // restart call Stop first.
    _server = std::make_unique<TrackerServer>(std::move(options));
    ASSERT_TRUE(_server->Start());
  }

  // Sends a form to an endpoint of the running server and waits for the end. It does not judge the
  // status, so tests can use it for answers that are meant to fail.
  std::shared_ptr<HttpRequest> Post(const std::string& endpoint, const HttpForm& form, bool chunked = false) {
    platform::HttpRequestOptions options;
    options.chunked = chunked;
    // For a plain HTTP server this path is empty.
    options.caFile = _server->CaFile().string();
    options.timeoutSeconds = 10;
    auto request = HttpClient::PostForm(_server->BaseUrl() + "/" + endpoint, form, options);
    EXPECT_TRUE(PumpUntilDone(*request));
    return request;
  }

  Json PostJson(const std::string& endpoint, const HttpForm& form) {
    auto request = Post(endpoint, form);
    EXPECT_EQ(request->Status(), 200) << request->Error();
    // With exceptions turned off, a body that is not JSON yields a discarded value, and the
    // caller's checks fail instead of the parser throwing.
    return Json::parse(request->Body(), nullptr, false);
  }

  // The order of the fields matters: the listing test finds secretKey at index 1 and deviceId at
  // index 5.
  static HttpForm InitializeForm(const std::string& deviceId) {
    HttpForm form;
    form.Add("clientApiVersion", "1.2").Add("secretKey", "s3cret").Add("gameId", "7");
    form.Add("platform", "2").Add("environment", "3").Add("deviceId", deviceId);
    return form;
  }

  std::filesystem::path DataDir() const { return _dir.Path() / "data"; }

  // Declared before _server and therefore destroyed after it, so the directory outlives the server
  // that keeps its files there.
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

  // Taken before the restart, so the server's time in the next answer has to be at or after this
  // moment.
  const auto before = std::chrono::system_clock::now();
  _server->Stop();
  // A new server object on the same directory can know the player id of device-a only from what
  // the first one stored.
  StartServer();
  const Json restarted = PostJson("initialize", InitializeForm("device-a"));
  EXPECT_EQ(restarted["playerId"], first["playerId"]);
  const auto serverTime = restarted["serverTime"].get<std::int64_t>();
  const auto beforeMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(before.time_since_epoch()).count();
  // The window is one second below and one minute above the noted time. That is wide enough for a
  // slow restart, yet it still catches a time given in seconds instead of milliseconds.
  EXPECT_GE(serverTime, beforeMs - 1000);
  EXPECT_LE(serverTime, beforeMs + 60000);
}

TEST_F(TrackerServerTest, InitializeCarriesTheSettingsTextsWithSoundDefaults) {
  StartServer();
  const Json answer = PostJson("initialize", InitializeForm("d"));
  ASSERT_TRUE(answer["gameSettings"].is_string());
  ASSERT_TRUE(answer["settings"].is_string());
  // The settings travel as JSON text inside a JSON string, so they have to be parsed a second
  // time.
  const Json gameSettings = Json::parse(answer["gameSettings"].get<std::string>());
  EXPECT_EQ(gameSettings["trackProgress"], true);
  EXPECT_EQ(gameSettings["liveTuneEnabled"], true);
  EXPECT_TRUE(Json::parse(answer["settings"].get<std::string>()).is_object());

  _server->Stop();
  TrackerOptions options;
  options.gameSettings = R"({"trackProgress":false})";
  options.settings = R"({"idfaAuthorizationInterval":9})";
  // Unlike the two settings texts, the members of this object are merged into the top level of the
  // answer.
  options.initializeExtras = R"({"abTestId":4,"abTestGroup":2,"qualitySetting":7})";
  StartServer(options);
  const Json configured = PostJson("initialize", InitializeForm("d"));
  // Compared as a string: a configured text is passed on as given, without the defaults being
  // mixed in.
  EXPECT_EQ(configured["gameSettings"], R"({"trackProgress":false})");
  EXPECT_EQ(configured["settings"], R"({"idfaAuthorizationInterval":9})");
  EXPECT_EQ(configured["abTestId"], 4);
  EXPECT_EQ(configured["qualitySetting"], 7);
  EXPECT_EQ(configured["ServerReturnCode"], 0);
}

// The refusal is carried by ServerReturnCode alone; PostJson still expects HTTP status 200.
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
    // This endpoint needs a device id and answers with more than a return code, so it has tests of
    // its own.
    if (endpoint == "initialize") continue;
    HttpForm form;
    // The names are deliberately out of alphabetical order, so a store that sorted them would
    // fail. The last value holds a space, an ampersand and an equals sign, which must survive form
    // encoding and decoding.
    form.Add("clientApiVersion", "1.2").Add("zeta", endpoint).Add("alpha", "a b&c=d");
    const Json answer = PostJson(endpoint, form);
    EXPECT_EQ(answer, Json::parse(R"({"ServerReturnCode":0})")) << endpoint;
    const auto received = _server->Requests(endpoint);
    ASSERT_EQ(received.size(), 1u) << endpoint;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"clientApiVersion", "1.2"}, {"zeta", endpoint}, {"alpha", "a b&c=d"}};
    EXPECT_EQ(received[0].fields, expected) << endpoint;
  }
  // One request for each endpoint except initialize, and nothing recorded twice.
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
  // Shows that the body really came in chunks; without this check the test would also pass if the
  // client had sent a plain body.
  ASSERT_NE(received[0].Header("transfer-encoding"), nullptr);
  EXPECT_EQ(*received[0].Header("transfer-encoding"), "chunked");
}

TEST_F(TrackerServerTest, UnknownEndpointIsNotFoundAndNotRecorded) {
  StartServer();
  auto request = Post("noSuchThing", HttpForm().Add("a", "b"));
  EXPECT_EQ(request->Status(), 404);
  // Only requests to known endpoints enter the list, so a mistyped name leaves no trace there.
  EXPECT_TRUE(_server->Requests().empty());
}

// Each case sets one property of a fault. What the fault leaves unset keeps its normal value, so a
// changed status still comes with the usual JSON body.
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
    // Setting a fault replaces the one already on that endpoint: the second case gets status 200
    // although the first case's 500 was never cleared.
    _server->SetFault("payment", c.fault);
    auto faulted = Post("payment", HttpForm());
    EXPECT_EQ(faulted->Status(), c.status) << c.name;
    if (!c.body.empty()) {
      EXPECT_EQ(faulted->Body(), c.body) << c.name;
    } else {
      EXPECT_EQ(Json::parse(faulted->Body())["ServerReturnCode"], c.returnCode) << c.name;
    }
    // Asks another endpoint while the fault is still in force, to show that it is not affected.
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
  // Each matching request uses up one of the two, so the statuses run 503, 503, 200.
  fault.count = 2;
  _server->SetFault("initialize", fault);
  EXPECT_EQ(Post("initialize", InitializeForm("d"))->Status(), 503);
  EXPECT_EQ(Post("initialize", InitializeForm("d"))->Status(), 503);
  EXPECT_EQ(Post("initialize", InitializeForm("d"))->Status(), 200);
  // Faulted requests are recorded like any others: two faulted plus one normal make three.
  EXPECT_EQ(_server->Requests("initialize").size(), 3u);
}

TEST_F(TrackerServerTest, DelayedAndDroppedAnswers) {
  StartServer();
  EndpointFault delayed;
  delayed.delaySeconds = 0.4;
  _server->SetFault("performance", delayed);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Post("performance", HttpForm())->Status(), 200);
  // The limit lies 10 ms below the 400 ms delay to allow for rounding in timers.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(390));

  EndpointFault dropped;
  dropped.dropConnection = true;
  _server->SetFault("performance", dropped);
  auto request = Post("performance", HttpForm().Add("kept", "yes"));
  // No answer arrived at all, which the client reports as status 0 with an error text.
  EXPECT_EQ(request->Status(), 0);
  EXPECT_FALSE(request->Error().empty());
  // The dropped one was still recorded (the client may try it once more on a fresh connection).
  EXPECT_GE(_server->Requests("performance").size(), 2u);
}

// The same fault without TLS, where the connection is closed on the bare socket.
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
  // Pumps until the server has recorded the request, so that Stop comes while the answer is being
  // held back. After 2000 rounds the loop gives up.
  for (int i = 0; i < 2000 && _server->Requests("payment").empty(); ++i) {
    HttpClient::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto start = std::chrono::steady_clock::now();
  _server->Stop();
  // Five seconds is far less than the 30 s delay, so Stop cannot have waited for the delay to run
  // out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // The client must see its request end as well, and not with the normal answer, since the delay
  // had not passed.
  EXPECT_TRUE(PumpUntilDone(*request));
  EXPECT_NE(request->Status(), 200);
}

TEST_F(TrackerServerTest, MakesItsCertificatesOnceAndReusesThem) {
  StartServer();
  const auto dir = DataDir();
  // Mode 0700: only the owner may list or enter the directory that holds the private key.
  EXPECT_EQ(std::filesystem::status(dir).permissions(), std::filesystem::perms::owner_all);
  const auto ca = trackerdev::ReadTextFile(dir / "ca.pem");
  const auto certificate = trackerdev::ReadTextFile(dir / "server.pem");
  ASSERT_TRUE(ca && certificate);
  ASSERT_TRUE(std::filesystem::exists(dir / "server-key.pem"));
  struct stat keyStat {};
  ASSERT_EQ(stat((dir / "server-key.pem").c_str(), &keyStat), 0);
  // The mask keeps the permission bits and drops the file type; 0600 lets only the owner read and
  // write the key.
  EXPECT_EQ(keyStat.st_mode & 0777, 0600u);
  EXPECT_EQ(_server->CaFile(), dir / "ca.pem");

  _server->Stop();
  StartServer();
  // The texts must be identical after a restart. A client that was given the CA file earlier can
  // then go on using it.
  EXPECT_EQ(trackerdev::ReadTextFile(dir / "ca.pem"), ca);
  EXPECT_EQ(trackerdev::ReadTextFile(dir / "server.pem"), certificate);
  EXPECT_EQ(Post("payment", HttpForm())->Status(), 200);
}

TEST_F(TrackerServerTest, ReplacesAnUnusableStoredCertificate) {
  StartServer();
  _server->Stop();
  const auto dir = DataDir();
  const auto oldCa = trackerdev::ReadTextFile(dir / "ca.pem");
  // Damages only the server's certificate, while the CA file stays intact.
  ASSERT_TRUE(trackerdev::WriteTextFile(dir / "server.pem", "garbage", false));
  StartServer();
  // A new CA is made too, not just a new server certificate, so the CA file must be read again
  // after such a start.
  EXPECT_NE(trackerdev::ReadTextFile(dir / "ca.pem"), oldCa);
  // The post checks the new server certificate against the new CA file, which shows that the two
  // belong together.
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
  // Without TLS there is no CA to hand out, and an empty path says so.
  EXPECT_TRUE(_server->CaFile().empty());
  EXPECT_EQ(PostJson("initialize", InitializeForm("d"))["ServerReturnCode"], 0);
}

TEST_F(TrackerServerTest, ListingAndFaultsOverHttpForPeople) {
  TrackerOptions options;
  options.https = false;
  StartServer(options);
  PostJson("initialize", InitializeForm("dev-1"));
  // The receipt ends in a two-byte UTF-8 character, to show that text beyond ASCII passes through
  // the form and the JSON listing unchanged.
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
  // Masking happens only in the listing; the recorded request keeps the value that was sent.
  EXPECT_EQ(*_server->Requests("initialize")[0].Field("secretKey"), "s3cret");

  auto filtered = admin.Get("/dev/requests?endpoint=payment");
  ASSERT_TRUE(filtered);
  const Json payments = Json::parse(filtered->body)["requests"];
  ASSERT_EQ(payments.size(), 1u);
  EXPECT_EQ(payments[0]["fields"][0]["value"], "r\xC3\xBC");

  // A fault set over HTTP behaves like one set by SetFault: with a count of 1, the next request
  // gets 502 and the one after it 200.
  auto setFault = admin.Post("/dev/faults/payment", R"({"httpStatus":502,"count":1})", "application/json");
  ASSERT_TRUE(setFault);
  EXPECT_EQ(setFault->status, 200);
  EXPECT_EQ(Post("payment", HttpForm())->Status(), 502);
  EXPECT_EQ(Post("payment", HttpForm())->Status(), 200);
  // Valid JSON, but an array instead of an object, so it is refused with 400.
  auto badFault = admin.Post("/dev/faults/payment", "[1]", "application/json");
  ASSERT_TRUE(badFault);
  EXPECT_EQ(badFault->status, 400);

  ASSERT_TRUE(admin.Delete("/dev/requests"));
  EXPECT_TRUE(_server->Requests().empty());
}

TEST_F(TrackerServerTest, StartFailsCleanlyOnBadSettingsOrABusyPort) {
  // Created before the failing starts, so that their error messages are captured.
  platform::LogCapture capture;
  TrackerOptions bad;
  bad.dataDir = _dir.Path();
  // Broken settings are found by Start itself, before any client could receive them.
  bad.gameSettings = "{not json";
  TrackerServer badServer(bad);
  EXPECT_FALSE(badServer.Start());
  EXPECT_TRUE(capture.Contains(platform::LogChannel::Error, "not a JSON object"));

  StartServer();
  TrackerOptions clash;
  // A directory of its own leaves the occupied port as the only thing the two servers contend for.
  clash.dataDir = _dir.Path() / "other";
  clash.port = _server->Port();
  TrackerServer second(clash);
  EXPECT_FALSE(second.Start());
  EXPECT_TRUE(capture.Contains(platform::LogChannel::Error, "cannot bind"));
}

// One row per fault a client must survive: what the tracker (or the lack of one) makes of a
// request, as the HTTP client sees it.
TEST_F(TrackerServerTest, ProducesEveryFaultOfTheMatrix) {
  StartServer();
  // The flawed certificates are made with this authority, separate from the main server's CA. Its
  // certificate is written to a file because the client takes a path.
  const auto authority = trackerdev::Certificates::MakeAuthority("matrix CA");
  ASSERT_TRUE(authority);
  const auto trustedCa = _dir.Path() / "matrix-ca.pem";
  ASSERT_TRUE(trackerdev::WriteTextFile(trustedCa, authority->certificatePem, false));
  // Builds a fault from a function that sets its fields, so each row of the table states only what
  // differs from the default.
  auto fault = [](auto&& set) {
    EndpointFault f;
    set(f);
    return f;
  };
  // Each row uses one source of trouble: a fault on the main server, a second server with a flawed
  // certificate, or a closed port.
  struct Case {
    const char* name;
    std::optional<EndpointFault> fault;
    std::optional<trackerdev::CertificateFlaw> flaw;  // serve a flawed certificate instead
    bool closedPort = false;
    int status;                 // 0: no complete answer
    std::string body;           // the whole body, when `status` is not 0 and `bodyIsJson` is false
    std::string contentType;    // expected on an answer
    const char* errorFragment;  // in the transport's error text, when `status` is 0
  };
  // A fault body set to "" sends an empty body, while an unset one sends the normal JSON. The
  // fragment "onnect" matches with either a capital or a small first letter.
  const Case cases[] = {
      {"HTTP 500",
       fault([](EndpointFault& f) { f.httpStatus = 500; }),
       {},
       false,
       500,
       R"({"ServerReturnCode":0})",
       "application/json",
       ""},
      {"HTTP 404",
       fault([](EndpointFault& f) {
         f.httpStatus = 404;
         // Only the body is replaced. The content type stays application/json, although this text
         // is not JSON.
         f.body = "Not Found";
       }),
       {},
       false,
       404,
       "Not Found",
       "application/json",
       ""},
      {"an HTML body",
       fault([](EndpointFault& f) {
         f.body = "<html><body>Bad Gateway</body></html>";
         f.contentType = "text/html";
       }),
       {},
       false,
       200,
       "<html><body>Bad Gateway</body></html>",
       "text/html",
       ""},
      {"an empty body",
       fault([](EndpointFault& f) { f.body = ""; }),
       {},
       false,
       200,
       "",
       "application/json",
       ""},
      {"truncated JSON",
       fault([](EndpointFault& f) { f.body = R"({"ServerReturnCode":0,"play)"; }),
       {},
       false,
       200,
       R"({"ServerReturnCode":0,"play)",
       "application/json",
       ""},
      {"ServerReturnCode -1",
       fault([](EndpointFault& f) { f.serverReturnCode = -1; }),
       {},
       false,
       200,
       R"({"ServerReturnCode":-1})",
       "application/json",
       ""},
      {"slower than the timeout",
       fault([](EndpointFault& f) { f.delaySeconds = 3; }),
       {},
       false,
       0,
       "",
       "",
       "timed out"},
      {"connection refused", {}, {}, true, 0, "", "", "onnect"},
      {"connection reset",
       fault([](EndpointFault& f) { f.resetConnection = true; }),
       {},
       false,
       0,
       "",
       "",
       "reset"},
      {"body cut after the headers",
       fault([](EndpointFault& f) { f.cutBodyAfter = 4; }),
       {},
       false,
       0,
       "",
       "",
       "closed"},
      {"stall after the headers",
       fault([](EndpointFault& f) { f.stallSeconds = 3; }),
       {},
       false,
       0,
       "",
       "",
       "timed out"},
      {"unknown CA", {}, trackerdev::CertificateFlaw::UnknownAuthority, false, 0, "", "", "issuer"},
      {"expired certificate", {}, trackerdev::CertificateFlaw::Expired, false, 0, "", "", "expired"},
      {"wrong host name", {}, trackerdev::CertificateFlaw::WrongHostName, false, 0, "", "", "subject name"},
  };
  trackerdev::ClosedPort closed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::HttpRequestOptions options;
    // One second is shorter than the 3 s delay and the 3 s stall in the table, so both end in the
    // client's timeout.
    options.timeoutSeconds = 1;
    std::string url = _server->BaseUrl() + "/payment";
    std::unique_ptr<TrackerServer> flawed;
    if (c.flaw) {
      TrackerOptions flawedOptions;
      flawedOptions.dataDir = _dir.Path() / "flawed";
      // The credential is passed in ready-made, so this server presents it instead of a
      // certificate of its own.
      flawedOptions.serverCredential = trackerdev::Certificates::MakeFlawedServer(*authority, *c.flaw);
      ASSERT_TRUE(flawedOptions.serverCredential);
      flawed = std::make_unique<TrackerServer>(flawedOptions);
      ASSERT_TRUE(flawed->Start());
      url = flawed->BaseUrl() + "/payment";
      // The client is given the matrix CA in all three certificate rows, including the one whose
      // certificate comes from an unknown authority.
      options.caFile = trustedCa.string();
    } else {
      options.caFile = _server->CaFile().string();
    }
    if (c.closedPort) url = closed.Url("/tracker/payment");
    if (c.fault) _server->SetFault("payment", *c.fault);
    auto request = HttpClient::PostForm(url, HttpForm().Add("receipt", "r"), options);
    ASSERT_TRUE(PumpUntilDone(*request));
    EXPECT_EQ(request->Status(), c.status) << request->Error();
    if (c.status != 0) {
      EXPECT_EQ(request->Body(), c.body);
      // An answer that arrives complete is no transport error, not even with status 404 or 500.
      EXPECT_EQ(request->Error(), "");
    } else {
      // In the row with the cut body some bytes did arrive, but the client does not pass on a
      // partial body.
      EXPECT_EQ(request->Body(), "");
      EXPECT_NE(request->Error().find(c.errorFragment), std::string::npos) << request->Error();
    }
    if (flawed) {
      EXPECT_TRUE(flawed->Requests().empty());  // refused before anything was sent
    }
    // A fault set without a count would otherwise stay in force and spoil the check after the
    // loop.
    _server->ClearFaults();
  }
  // After every fault, the tracker answers as before.
  EXPECT_EQ(Post("payment", HttpForm())->Status(), 200);
}

TEST_F(TrackerServerTest, FaultedAnswersGoOutAsTheFaultSays) {
  TrackerOptions options;
  options.https = false;
  StartServer(options);
  EndpointFault html;
  html.httpStatus = 502;
  html.body = "<h1>down</h1>";
  html.contentType = "text/html; charset=utf-8";
  _server->SetFault("payment", html);
  // Uses httplib here because the test needs to see the Content-Type header exactly as it was
  // sent.
  httplib::Client client("127.0.0.1", _server->Port());
  auto answer = client.Post("/tracker/payment", "a=1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 502);
  EXPECT_EQ(answer->body, "<h1>down</h1>");
  EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8");

  // A cut body: the whole answer's length is promised, a part of it arrives, then the end.
  EndpointFault cut;
  cut.cutBodyAfter = 5;
  _server->SetFault("payment", cut);
  // A raw socket shows the bytes themselves; an HTTP client would report the cut answer as an
  // error instead.
  ck::test::RawConnection raw(_server->Port());
  raw.Send("POST /tracker/payment HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n");
  const std::string received = raw.ReadUntilClosed(5);
  EXPECT_TRUE(raw.ClosedByPeer());
  EXPECT_EQ(ck::test::StatusOf(received), 200) << received;
  // The full answer {"ServerReturnCode":0} is 22 bytes long, and that length is announced although
  // only 5 bytes follow.
  EXPECT_NE(received.find("Content-Length: 22\r\n"), std::string::npos) << received;
  // Skips the 4 bytes of the blank line that ends the headers. What remains is exactly the first 5
  // bytes of the body.
  EXPECT_EQ(received.substr(received.find("\r\n\r\n") + 4), R"({"Ser)");

  // The listing says what was injected and what was answered.
  const auto stored = _server->Requests("payment");
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].answerStatus, 502);
  // The description names each part that was set, in one line; the HTML text <h1>down</h1> is 13
  // bytes long.
  EXPECT_EQ(stored[0].fault, "HTTP 502, body of 13 bytes, Content-Type text/html; charset=utf-8");
  EXPECT_TRUE(stored[0].failed);
  EXPECT_EQ(stored[1].fault, "body cut after 5 bytes");
}

// Each refused row breaks one rule, and the message must name it. The two accepted rows at the end
// sit on the limits of the ranges.
TEST_F(TrackerServerTest, FaultValuesOutOfRangeAreRefusedWithAMessage) {
  TrackerOptions options;
  options.https = false;
  StartServer(options);
  httplib::Client admin("127.0.0.1", _server->Port());
  struct Case {
    const char* body;
    const char* message;  // a fragment of the refusal; empty for an accepted fault
  };
  // 4294967496 is 2^32 + 200 and would turn into a valid 200 if it were cut to 32 bits before the
  // range check. 2147483648 is one more than the largest 32-bit int. The escapes in the
  // contentType row decode to a line break, which would start another header.
  const Case cases[] = {
      {R"({"httpStatus":99})", "httpStatus must be from 100 to 599"},
      {R"({"httpStatus":600})", "httpStatus must be from 100 to 599"},
      {R"({"httpStatus":4294967496})", "httpStatus must be from 100 to 599"},
      {R"({"httpStatus":"500"})", "httpStatus must be a whole number"},
      {R"({"httpStatus":500.5})", "httpStatus must be a whole number"},
      {R"({"delaySeconds":1e300})", "delaySeconds must be a number of seconds from 0 to 3600"},
      {R"({"delaySeconds":-1})", "delaySeconds must be"},
      {R"({"stallSeconds":4000})", "stallSeconds must be"},
      {R"({"serverReturnCode":2147483648})", "serverReturnCode must be from -2147483648"},
      {R"({"count":0})", "count (or -1 for every request)"},
      {R"({"cutBodyAfter":-1})", "cutBodyAfter must be from 0"},
      {R"({"contentType":"text/html\r\nX-Evil: 1"})", "contentType must be a header text"},
      {R"({"dropConnection":true,"resetConnection":true})", "choose one of"},
      {R"({"dropConnection":"yes"})", "dropConnection must be true or false"},
      {R"({"httpStatuss":500})", "unknown fault field 'httpStatuss'"},
      {"[1]", "expected a JSON object"},
      {R"({"httpStatus":599,"serverReturnCode":-2147483648,"delaySeconds":3600,"count":-1,"body":null})", ""},
      {R"({"httpStatus":100,"stallSeconds":0,"cutBodyAfter":0,"count":1000000})", ""},
  };
  for (const Case& c : cases) {
    auto answer = admin.Post("/dev/faults/payment", c.body, "application/json");
    ASSERT_TRUE(answer) << c.body;
    const Json json = Json::parse(answer->body);
    if (std::string(c.message).empty()) {
      EXPECT_EQ(answer->status, 200) << c.body << " " << answer->body;
      continue;
    }
    EXPECT_EQ(answer->status, 400) << c.body;
    // The reason is looked up in the answer's "error" member; if it is absent, the empty default
    // makes the search fail and the whole answer is printed.
    EXPECT_NE(json.value("error", "").find(c.message), std::string::npos) << c.body << ": " << answer->body;
  }
  auto unknown = admin.Post("/dev/faults/noSuchEndpoint", "{}", "application/json");
  ASSERT_TRUE(unknown);
  // An unknown endpoint is told apart from a bad value: 404 here, 400 above.
  EXPECT_EQ(unknown->status, 404);
  // Refused faults leave nothing behind, and the two accepted ones replaced each other.
  EXPECT_EQ(_server->Faults().size(), 1u);  // the last accepted fault on payment
  ASSERT_TRUE(admin.Delete("/dev/faults/payment"));
  EXPECT_TRUE(_server->Faults().empty());
}

TEST_F(TrackerServerTest, DevelopmentPagesAnswerOnlyToLoopbackNames) {
  TrackerOptions options;
  options.https = false;
  StartServer(options);
  httplib::Client client("127.0.0.1", _server->Port());
  // Letter case does not matter, and the port in the header is not compared: 8443 and 1 are both
  // accepted by the same server.
  for (const char* host : {"127.0.0.1", "localhost", "LOCALHOST:8443", "[::1]:1"}) {
    auto answer = client.Get("/dev/requests", {{"Host", host}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200) << host;
  }
  for (const char* path : {"/", "/dev/requests", "/dev/dashboard.json"}) {
    auto answer = client.Get(path, {{"Host", "attacker.example"}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 403) << path;
  }
  auto fault = client.Post("/dev/faults/payment", {{"Host", "127.0.0.1.attacker.example"}},
                           R"({"httpStatus":500})", "application/json");
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->status, 403);
  // The refusal came before the fault was stored, not merely in the answer.
  EXPECT_TRUE(_server->Faults().empty());
  // The protocol itself does not care which name the client used.
  auto report = client.Post("/tracker/payment", {{"Host", "tracker.example"}}, "a=1",
                            "application/x-www-form-urlencoded");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->status, 200);
}

// Sends one report of each kind for a single player and then reads them back from the store as
// typed values.
TEST_F(TrackerServerTest, StoresTheReportsEachEndpointCarries) {
  StartServer();
  HttpForm initialize = InitializeForm("device-r");
  initialize.Add("userAge", "3").Add("lang", "English").Add("deviceModel", "Desktop PC");
  initialize.Add("deviceOs", "Debian 12").Add("clientVersion", "1.5");
  const std::int64_t playerId = PostJson("initialize", initialize)["playerId"].get<std::int64_t>();
  const std::string player = std::to_string(playerId);
  // Builds the fields that the reports share. Passing false leaves out the player id, as the
  // confirmation of session keys needs.
  auto envelope = [&player](bool withPlayer = true) {
    HttpForm form;
    form.Add("clientApiVersion", "1.2").Add("secretKey", "s3cret").Add("gameId", "7");
    if (withPlayer) form.Add("playerId", player);
    return form;
  };
  PostJson(
      "updatePlayerProgress",
      envelope().Add("progress", R"([{"stepName":"GameStart","stepCount":1,"stepDuration":48,"status":1},)"
                                 R"({"stepName":"L001","stepCount":2,"stepDuration":31,"status":0}])"));
  // A session key starts with the player id, followed by an underscore and a number. The server
  // can therefore find the player from the key alone.
  const std::string key = player + "_1700000000";
  // The member "i" is itself JSON text inside a string, hence the escaped quotes, and it has to be
  // parsed again to reach the impressions.
  PostJson(
      "updateSessionData",
      envelope().Add("sessionData", R"({"impressionDataList":[{"k":")" + key +
                                        R"(","d":41,"i":"{\"impressionDataList\":[{\"g\":\"\",\"n\":\"NaN\",)"
                                        R"(\"f\":\"\",\"c\":2,\"r\":0.0}]}"}]})"));
  PostJson("updateSessionDataSuccess", envelope(false).Add("keys", key));
  PostJson("payment", envelope()
                          .Add("isSubscription", "0")
                          .Add("receipt", "rcpt")
                          .Add("price", "0.99")
                          .Add("currency", "USD")
                          .Add("userInitiated", "1"));
  PostJson("updatePlayerAbTestAttributes", envelope().Add("abTestId", "4").Add("abTestGroup", "2"));
  PostJson("updatePlayerPushAttributes", envelope().Add("pushToken", "push-1"));
  PostJson("performance", envelope()
                              .Add("deviceModel", "Desktop PC")
                              .Add("deviceOs", "Debian 12")
                              .Add("qualitySetting", "6")
                              .Add("initialFps", "30")
                              .Add("finalFps", "58"));

  // This is a reference, not a copy, so the checks after ClearRequests see the store as it is
  // then.
  const auto& store = _server->Store();
  const auto players = store.Players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].playerId, playerId);
  EXPECT_EQ(players[0].deviceId, "device-r");
  EXPECT_EQ(players[0].device.platform, "2");
  EXPECT_EQ(players[0].device.language, "English");
  EXPECT_EQ(players[0].device.deviceModel, "Desktop PC");
  EXPECT_EQ(players[0].device.clientVersion, "1.5");
  EXPECT_GT(players[0].firstSeenMs, 0);

  const auto steps = store.ProgressSteps();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[1].playerId, playerId);
  EXPECT_EQ(steps[1].value.stepName, "L001");
  EXPECT_EQ(steps[1].value.stepCount, 2);
  const auto totals = store.ProgressTotals();
  ASSERT_EQ(totals.size(), 2u);
  EXPECT_EQ(totals[1].stepName, "L001");
  // The step L001 was reported once with a duration of 31, so its total is 31 as well.
  EXPECT_EQ(totals[1].seconds, 31);

  const auto sessions = store.SessionEntries();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].value.key, key);
  EXPECT_EQ(sessions[0].value.duration, 41);
  ASSERT_EQ(sessions[0].value.impressions.size(), 1u);
  // The network name is the text "NaN" as sent, kept as a string and not read as a number.
  EXPECT_EQ(sessions[0].value.impressions[0].adNetwork, "NaN");
  EXPECT_EQ(sessions[0].value.impressions[0].watchCount, 2);
  const auto keys = store.ConfirmedKeys();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].value, key);
  EXPECT_EQ(keys[0].playerId, playerId);  // from the key: the form carries no player id
  // Only the keys that were confirmed come back: the first was, "9_9" was not.
  EXPECT_EQ(store.ConfirmedAmong({key, "9_9"}), std::vector<std::string>{key});

  const auto payments = store.Payments();
  ASSERT_EQ(payments.size(), 1u);
  EXPECT_EQ(payments[0].value.receipt, "rcpt");
  EXPECT_EQ(payments[0].value.price, "0.99");
  EXPECT_TRUE(payments[0].value.userInitiated);
  const auto attributes = store.AttributeUpdates();
  // Each attribute is an entry of its own: abTestId and abTestGroup from the first request,
  // pushToken from the second.
  ASSERT_EQ(attributes.size(), 3u);
  EXPECT_EQ(attributes[0].value.endpoint, "updatePlayerAbTestAttributes");
  EXPECT_EQ(attributes[1].value.name, "abTestGroup");
  EXPECT_EQ(attributes[2].value.value, "push-1");
  const auto performance = store.PerformanceReports();
  ASSERT_EQ(performance.size(), 1u);
  EXPECT_EQ(performance[0].value.finalFps, 58);

  // Every request is its player's, and none of them failed.
  for (const auto& request : _server->Requests()) {
    EXPECT_EQ(request.playerId, playerId) << request.endpoint;
    EXPECT_EQ(request.answerStatus, 200) << request.endpoint;
    EXPECT_FALSE(request.failed) << request.endpoint << ": " << request.error;
  }
  // Reports go with their requests.
  _server->ClearRequests();
  EXPECT_TRUE(store.ProgressSteps().empty());
  EXPECT_TRUE(store.SessionEntries().empty());
  // Players stay when the requests are cleared, unlike the reports.
  EXPECT_EQ(store.Players().size(), 1u);
}

// A report that cannot be parsed does not change the client's answer. The request is marked as
// failed with the reason, and no step reaches the store.
TEST_F(TrackerServerTest, AnUnreadableReportIsAnsweredAsUsualAndKeptWithItsReason) {
  StartServer();
  const Json answer =
      PostJson("updatePlayerProgress", HttpForm().Add("playerId", "3").Add("progress", "[{oops"));
  EXPECT_EQ(answer, Json::parse(R"({"ServerReturnCode":0})"));
  const auto stored = _server->Requests("updatePlayerProgress");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].error, "field 'progress' is not a JSON list of steps");
  EXPECT_TRUE(stored[0].failed);
  EXPECT_TRUE(_server->Store().ProgressSteps().empty());
}

TEST_F(TrackerServerTest, ListingMasksEverySecretNameAndHeader) {
  TrackerOptions options;
  options.https = false;
  StartServer(options);
  httplib::Client client("127.0.0.1", _server->Port());
  // "%4B" is an encoded K, so the second name is SECRETKey. It must be masked although it is
  // encoded and differs in case from secretKey.
  ASSERT_TRUE(client.Post(
      "/tracker/payment",
      {{"Authorization", "Bearer t0ken"}, {"Cookie", "session=c00kie"}, {"X-Api-Key", "k3y"}},
      "secretKey=s1&SECRET%4Bey=s2&api_key=s3&receipt=visible", "application/x-www-form-urlencoded"));
  auto listing = client.Get("/dev/requests");
  ASSERT_TRUE(listing);
  for (const char* secret : {"s1", "s2", "s3", "t0ken", "c00kie", "k3y"}) {
    // Searching for a quote before the text finds it at the start of a JSON string, and the space
    // below finds it after a word, as in "Bearer t0ken". The bare text would be too short to
    // search for, since "s1" could turn up elsewhere.
    EXPECT_EQ(listing->body.find(std::string("\"") + secret), std::string::npos) << secret;
    EXPECT_EQ(listing->body.find(std::string(" ") + secret), std::string::npos) << secret;
  }
  const Json request = Json::parse(listing->body)["requests"][0];
  // The name is shown decoded and with its own letter case; only the value is replaced.
  EXPECT_EQ(request["fields"][1], Json::parse(R"({"name":"SECRETKey","value":"***"})"));
  EXPECT_EQ(request["fields"][3]["value"], "visible");
  EXPECT_EQ(request["headers"]["Authorization"], "***");
  // The store keeps what was sent, for tests that check it.
  EXPECT_EQ(*_server->Requests()[0].Field("SECRETKey"), "s2");
}

}  // namespace
