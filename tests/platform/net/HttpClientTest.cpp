// The HTTP client against the local tracker, in this process, over real loopback HTTP and HTTPS.
#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/routine/Routine.h"
#include "platform/routine/RoutineScheduler.h"
#include "tests/support/TempDir.h"
#include "tools/tracker-dev/Certificates.h"
#include "tools/tracker-dev/TrackerServer.h"

using platform::HttpClient;
using platform::HttpForm;
using platform::HttpRequest;
using platform::HttpRequestOptions;
using trackerdev::Certificates;
using trackerdev::EndpointFault;
using trackerdev::TrackerOptions;
using trackerdev::TrackerServer;
using Clock = std::chrono::steady_clock;

namespace {

// Nothing completes unless Pump is called, so waiting means pumping in a loop. The deadline turns
// a hung exchange into a false result instead of a test that never ends, and the short sleep keeps
// the loop from using a whole core.
bool PumpUntilDone(const HttpRequest& request, double seconds = 15) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (!request.IsDone() && Clock::now() < deadline) {
    HttpClient::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return request.IsDone();
}

std::string AllNonNulBytes() {
  std::string bytes;
  // Starts at 1, which leaves out NUL and gives 255 different bytes. The counter is an int because
  // an 8-bit one could never reach 256.
  for (int byte = 1; byte < 256; ++byte) bytes += static_cast<char>(byte);
  return bytes;
}

// Gives each test a tracker of its own on loopback, with its data in a temporary directory. Tests
// post through PostAndWait, or start an exchange themselves and pump it, then compare what the
// client reports with the requests the server stored.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override { StartServer({}); }
  // Requests still running and both CA file settings belong to the static client and not to the
  // fixture, so they are cleared here before the next test starts.
  void TearDown() override {
    HttpClient::AbortAll();
    HttpClient::SetDefaultCaFile("");
    HttpClient::SetExtraCaFile("");
  }

  void StartServer(TrackerOptions options) {
    // A test may call this again to change the options. The old server is stopped first because
    // the new one uses the same data directory.
    if (_server) _server->Stop();
    options.dataDir = _dir.Path() / "tracker";
    _server = std::make_unique<TrackerServer>(std::move(options));
    ASSERT_TRUE(_server->Start());
  }

  // A timeout of 0 means no limit. The CA file is taken from the running server, so this must be
  // called after StartServer, and again or with another file once the server has been replaced.
  HttpRequestOptions Options(double timeoutSeconds = 15, bool chunked = false) const {
    HttpRequestOptions options;
    options.timeoutSeconds = timeoutSeconds;
    options.chunked = chunked;
    options.caFile = _server->CaFile().string();
    return options;
  }

  std::string Url(const std::string& endpoint) const { return _server->BaseUrl() + "/" + endpoint; }

  std::shared_ptr<HttpRequest> PostAndWait(const std::string& endpoint, const HttpForm& form,
                                           const HttpRequestOptions& options) {
    auto request = HttpClient::PostForm(Url(endpoint), form, options);
    // An EXPECT and not an ASSERT, since ASSERT cannot be used in a function that returns a value.
    // After a timeout the caller still gets the request, and its own checks fail too.
    EXPECT_TRUE(PumpUntilDone(*request));
    return request;
  }

  // Declared before the server, so it is destroyed after it and the data directory outlasts the
  // server using it.
  ck::test::TempDir _dir;
  std::unique_ptr<TrackerServer> _server;
};

TEST_F(HttpClientTest, FormWithAwkwardBytesArrivesIntactChunkedOrNot) {
  HttpForm form;
  // Each field holds something that form encoding must escape: a plus sign would be read as a
  // space, & and = would split the field, and %41 would turn into A. An empty name and a repeated
  // name must also survive. The UTF-8 text is split into two literals because the e would
  // otherwise be read as part of the hex escape before it.
  form.Add("spaces", " a  b ")
      .Add("plus", "1+1")
      .Add("a&b=c", "x&y=z")
      .Add("percent", "100% %41 %")
      .Add("utf8",
           "Gr\xC3\xBC\xC3\x9F"
           "e \xE2\x82\xAC \xF0\x9F\x98\x80")
      .Add("binary", AllNonNulBytes())
      .Add("", "")
      .Add("plus", "repeated");
  for (const bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "with a length");
    // Leaves just this round's request in the store, so the size check below also shows that the
    // form was sent once.
    _server->ClearRequests();
    auto request = PostAndWait("payment", form, Options(15, chunked));
    ASSERT_EQ(request->Status(), 200) << request->Error();
    EXPECT_EQ(request->Body(), R"({"ServerReturnCode":0})");
    EXPECT_EQ(request->Error(), "");

    const auto received = _server->Requests("payment");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].fields, form.Fields());
    // Comparing the raw body as well as the decoded fields shows that the transport passed the
    // encoded text on unchanged.
    EXPECT_EQ(received[0].body, form.Encode());
    // An Expect header would ask the server for a go-ahead before the body is sent, costing a wait
    // when none comes.
    EXPECT_EQ(received[0].Header("Expect"), nullptr);
    ASSERT_NE(received[0].Header("Content-Type"), nullptr);
    EXPECT_EQ(*received[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    if (chunked) {
      ASSERT_NE(received[0].Header("Transfer-Encoding"), nullptr);
      EXPECT_EQ(*received[0].Header("Transfer-Encoding"), "chunked");
    } else {
      EXPECT_EQ(received[0].Header("Transfer-Encoding"), nullptr);
      ASSERT_NE(received[0].Header("Content-Length"), nullptr);
      // The length counts the encoded bytes, which are more than the characters of the form
      // because of the escapes.
      EXPECT_EQ(*received[0].Header("Content-Length"), std::to_string(form.Encode().size()));
    }
  }
}

TEST_F(HttpClientTest, LargeBodiesBothWays) {
  std::string upload(4u << 20, '\0');
  // Fills 4 MiB with a pattern that has no NUL: the values are 1, 15, 29 and so on, always from 1
  // to 255. It repeats every 255 bytes, which does not line up with power-of-two buffer sizes, so
  // a lost or swapped block would show.
  for (size_t i = 0; i < upload.size(); ++i) upload[i] = static_cast<char>(1 + (i * 7919) % 255);
  std::string answer(8u << 20, 'x');
  // Different first and last characters make a cut at either end of the 8 MiB visible.
  answer.front() = '{';
  answer.back() = '}';
  EndpointFault bigAnswer;
  bigAnswer.body = answer;
  _server->SetFault("updateSessionData", bigAnswer);

  for (const bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "with a length");
    _server->ClearRequests();
    auto request =
        PostAndWait("updateSessionData", HttpForm().Add("sessionData", upload), Options(30, chunked));
    ASSERT_EQ(request->Status(), 200) << request->Error();
    // Compared inside EXPECT_TRUE so that a mismatch prints the size and not megabytes of text;
    // the upload below is compared in the same way.
    EXPECT_TRUE(request->Body() == answer) << "answer of " << request->Body().size() << " bytes";
    const auto received = _server->Requests("updateSessionData");
    ASSERT_EQ(received.size(), 1u);
    ASSERT_NE(received[0].Field("sessionData"), nullptr);
    EXPECT_TRUE(*received[0].Field("sessionData") == upload);
  }
}

TEST_F(HttpClientTest, TimeoutEndsTheExchangeWithoutAnAnswer) {
  EndpointFault slow;
  // The answer would come after 3 seconds, well past the 0.5-second timeout used below.
  slow.delaySeconds = 3;
  slow.count = 1;
  _server->SetFault("initialize", slow);
  const auto start = Clock::now();
  auto request = PostAndWait("initialize", HttpForm(), Options(0.5));
  const auto elapsed = Clock::now() - start;
  EXPECT_EQ(request->Status(), 0);
  EXPECT_EQ(request->Body(), "");
  EXPECT_NE(request->Error().find("timed out"), std::string::npos) << request->Error();
  // The lower bound allows 50 ms of timer inaccuracy. The upper one stays below the 3-second
  // delay, so the exchange must have been ended by the timeout and not by the server.
  EXPECT_GE(elapsed, std::chrono::milliseconds(450));
  EXPECT_LT(elapsed, std::chrono::milliseconds(2500));
}

TEST_F(HttpClientTest, NoTimeoutWaitsForASlowAnswer) {
  EndpointFault slow;
  slow.delaySeconds = 1.5;
  _server->SetFault("updateSession", slow);
  // The 0 switches the limit off, so the answer is accepted after 1.5 seconds.
  auto request = PostAndWait("updateSession", HttpForm(), Options(0));
  EXPECT_EQ(request->Status(), 200) << request->Error();
}

TEST_F(HttpClientTest, AnErrorStatusIsAnAnswerWithItsBody) {
  EndpointFault broken;
  broken.httpStatus = 500;
  broken.body = "server trouble";
  _server->SetFault("payment", broken);
  auto request = PostAndWait("payment", HttpForm(), Options());
  EXPECT_EQ(request->Status(), 500);
  EXPECT_EQ(request->Body(), "server trouble");
  // Error describes transport trouble alone. A caller has to look at the status to notice a 500.
  EXPECT_EQ(request->Error(), "");
}

TEST_F(HttpClientTest, NoAnswerGivesStatusZeroAndTheTransportError) {
  EndpointFault drop;
  drop.dropConnection = true;
  _server->SetFault("payment", drop);
  auto dropped = PostAndWait("payment", HttpForm(), Options());
  EXPECT_EQ(dropped->Status(), 0);
  EXPECT_FALSE(dropped->Error().empty());

  // Built while the server is up and used after it has stopped, so the address is well formed but
  // nobody listens there.
  const std::string closedUrl = Url("payment");
  _server->Stop();
  struct Case {
    const char* name;
    std::string url;
  };
  const Case cases[] = {
      {"refused", closedUrl},
      {"not http", "ftp://127.0.0.1:1/tracker/payment"},
      {"malformed", "http://[::1"},
  };
  for (const Case& c : cases) {
    // The server object still exists after Stop, so Options can go on asking it for its CA file.
    auto request = HttpClient::PostForm(c.url, HttpForm(), Options(5));
    ASSERT_TRUE(PumpUntilDone(*request)) << c.name;
    EXPECT_EQ(request->Status(), 0) << c.name;
    EXPECT_FALSE(request->Error().empty()) << c.name;
  }
}

// Replaces the plain fixture's setup with two certificate authorities, one trusted and one
// unrelated. No server runs until a test calls ServeCertificate, so that call has to come before
// Options, Url or PostAndWait, which all use the server.
class HttpsVerificationTest : public HttpClientTest {
 protected:
  void SetUp() override {
    _authority = Certificates::MakeAuthority("trusted test CA");
    _stranger = Certificates::MakeAuthority("unrelated test CA");
    ASSERT_TRUE(_authority && _stranger);
    _caFile = _dir.Path() / "trusted.pem";
    // Only the trusted authority's certificate is written to this file; the unrelated one exists
    // just to issue certificates that must fail.
    ASSERT_TRUE(trackerdev::WriteTextFile(_caFile, _authority->certificatePem, false));
  }

  // Issues a server certificate from the given authority and starts a server with it, replacing
  // the one before. Calling it in a loop gives each case its own certificate.
  void ServeCertificate(const trackerdev::TlsCredential& issuer, const trackerdev::CertificateSpec& wanted) {
    auto credential = Certificates::MakeServer(issuer, wanted);
    ASSERT_TRUE(credential);
    TrackerOptions options;
    options.serverCredential = *credential;
    StartServer(options);
  }

  std::optional<trackerdev::TlsCredential> _authority;
  std::optional<trackerdev::TlsCredential> _stranger;
  std::filesystem::path _caFile;
};

TEST_F(HttpsVerificationTest, RightCaAndNamePass) {
  ServeCertificate(*_authority, Certificates::LoopbackServerSpec());
  HttpRequestOptions options = Options();
  // Replaces the file set by Options with the one holding the authority that issued this
  // certificate.
  options.caFile = _caFile.string();
  auto request = PostAndWait("payment", HttpForm().Add("a", "b"), options);
  EXPECT_EQ(request->Status(), 200) << request->Error();
}

TEST_F(HttpsVerificationTest, BadCertificatesAreRefusedBeforeAnythingIsSent) {
  trackerdev::CertificateSpec expired = Certificates::LoopbackServerSpec();
  // Valid from three days ago and for one day, so it ran out two days ago.
  expired.validFromSeconds = -3 * 24 * 3600;
  expired.validForSeconds = 24 * 3600;
  trackerdev::CertificateSpec wrongHost = Certificates::LoopbackServerSpec();
  wrongHost.commonName = "wrong.example";
  // The common name, the DNS names and the addresses are all changed, since a loopback entry left
  // in the certificate could still match the URL.
  wrongHost.dnsNames = {"wrong.example"};
  wrongHost.ipAddresses = {"10.1.2.3"};
  struct Case {
    const char* name;
    // Points into the fixture's members, which outlive the table.
    const trackerdev::TlsCredential* issuer;
    trackerdev::CertificateSpec wanted;
    bool trustTheCaFile;  // false: the system's bundle only
    const char* errorFragment;
  };
  const Case cases[] = {
      {"unknown CA", &*_stranger, Certificates::LoopbackServerSpec(), true, "issuer"},
      {"expired", &*_authority, expired, true, "expired"},
      {"wrong host name", &*_authority, wrongHost, true, "subject name"},
      {"not in the system bundle", &*_authority, Certificates::LoopbackServerSpec(), false, "issuer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServeCertificate(*c.issuer, c.wanted);
    HttpRequestOptions options = Options();
    // An empty name means that the request brings no CA file of its own. The default and extra
    // files are unset in this test, so the system's bundle is what remains.
    options.caFile = c.trustTheCaFile ? _caFile.string() : "";
    auto request = PostAndWait("payment", HttpForm().Add("secretKey", "k"), options);
    EXPECT_EQ(request->Status(), 0);
    EXPECT_EQ(request->Body(), "");
    EXPECT_NE(request->Error().find(c.errorFragment), std::string::npos) << request->Error();
    // The connection was refused during the TLS handshake, so the form with its key never reached
    // the server.
    EXPECT_TRUE(_server->Requests().empty());
  }
}

TEST_F(HttpsVerificationTest, DefaultCaFileAppliesWhenARequestNamesNone) {
  ServeCertificate(*_authority, Certificates::LoopbackServerSpec());
  HttpRequestOptions options = Options();
  // Removes the file that Options filled in; otherwise the request's own choice would be used and
  // the default not tested.
  options.caFile.clear();
  HttpClient::SetDefaultCaFile(_caFile.string());
  EXPECT_EQ(PostAndWait("payment", HttpForm(), options)->Status(), 200);

  // A default file that does not exist makes the request fail with an error and no status.
  HttpClient::SetDefaultCaFile((_dir.Path() / "missing.pem").string());
  auto missing = PostAndWait("payment", HttpForm(), options);
  EXPECT_EQ(missing->Status(), 0);
  EXPECT_FALSE(missing->Error().empty());
}

// The game's --tracker-ca: a development tracker's CA trusted besides the system's (which a request
// naming its own CA file, or a default CA file, leaves out).
TEST_F(HttpsVerificationTest, ExtraCaFileIsTrustedBesidesTheSystemsOnes) {
  HttpClient::SetExtraCaFile(_caFile.string());
  ServeCertificate(*_authority, Certificates::LoopbackServerSpec());
  HttpRequestOptions options = Options();
  options.caFile.clear();
  auto trusted = PostAndWait("payment", HttpForm(), options);
  EXPECT_EQ(trusted->Status(), 200) << trusted->Error();

  // The same extra file is still set, but the new server's certificate comes from the other
  // authority. The refusal shows that the extra file adds one authority and does not turn the
  // check off.
  ServeCertificate(*_stranger, Certificates::LoopbackServerSpec());
  auto stranger = PostAndWait("payment", HttpForm(), options);
  EXPECT_EQ(stranger->Status(), 0);
  EXPECT_NE(stranger->Error().find("issuer"), std::string::npos) << stranger->Error();
}

// A pump never waits for the network: the frames go on while the answer is pending. (How long a
// pump takes is measured by bench_http.)
TEST_F(HttpClientTest, FramesGoOnWhileASlowAnswerIsInFlight) {
  EndpointFault slow;
  slow.delaySeconds = 3;
  _server->SetFault("performance", slow);
  const auto start = Clock::now();
  auto request = HttpClient::PostForm(Url("performance"), HttpForm().Add("fps", "60"), Options(0));
  int frames = 0;
  while (!request->IsDone() && Clock::now() - start < std::chrono::seconds(15)) {
    HttpClient::Pump();
    ++frames;
    // About one frame at 60 per second.
    std::this_thread::sleep_for(std::chrono::microseconds(16667));
  }
  ASSERT_TRUE(request->IsDone());
  EXPECT_EQ(request->Status(), 200) << request->Error();
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(3));
  // Three seconds at this pace make about 180 frames. The limit of 100 leaves room for a slow
  // machine, while a pump that blocked until the answer came would leave just a few.
  EXPECT_GT(frames, 100) << "a pump waited for the answer";
}

TEST_F(HttpClientTest, AbortEndsARunningExchangeAtOnce) {
  EndpointFault slow;
  slow.delaySeconds = 10;
  _server->SetFault("payment", slow);
  // No timeout and a 10-second delay, so within this test the exchanges can be ended by an abort
  // alone.
  auto single = HttpClient::PostForm(Url("payment"), HttpForm(), Options(0));
  auto first = HttpClient::PostForm(Url("payment"), HttpForm(), Options(0));
  auto second = HttpClient::PostForm(Url("payment"), HttpForm(), Options(0));
  HttpClient::Pump();
  EXPECT_EQ(HttpClient::InFlightCount(), 3u);

  single->Abort();
  // Done as soon as Abort returns, with no pump in between, and the other two requests keep
  // running.
  EXPECT_TRUE(single->IsDone());
  EXPECT_EQ(single->Status(), 0);
  EXPECT_EQ(single->Error(), "Request aborted");
  EXPECT_EQ(HttpClient::InFlightCount(), 2u);

  HttpClient::AbortAll();
  EXPECT_TRUE(first->IsDone() && second->IsDone());
  EXPECT_EQ(second->Error(), "Request aborted");
  EXPECT_EQ(HttpClient::InFlightCount(), 0u);
  single->Abort();  // already done: nothing
  EXPECT_EQ(single->Error(), "Request aborted");
}

TEST_F(HttpClientTest, ARequestNobodyHoldsStillRunsToItsEnd) {
  // The returned pointer is dropped at once, so the client itself has to keep the request alive
  // until it ends.
  HttpClient::PostForm(Url("updateSession"), HttpForm().Add("duration", "12"), Options());
  ASSERT_EQ(HttpClient::InFlightCount(), 1u);
  // Waits on the in-flight count because there is no request object left to ask; the loop is
  // limited to 15000 rounds of at least 1 ms each.
  for (int i = 0; i < 15000 && HttpClient::InFlightCount() > 0; ++i) {
    HttpClient::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(HttpClient::InFlightCount(), 0u);
  const auto received = _server->Requests("updateSession");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(*received[0].Field("duration"), "12");
}

struct RoutineResult {
  bool resumed = false;
  // Starts at -1 so that a routine that never resumed can be told from a request that ended
  // without an answer, which has status 0.
  int status = -1;
};

// Both pointers are taken by value, so the coroutine holds its own copies while it is suspended;
// references could outlive what they refer to.
platform::Routine AwaitPost(std::shared_ptr<HttpRequest> request, std::shared_ptr<RoutineResult> result) {
  co_await platform::WaitAsync{request};
  result->resumed = true;
  result->status = request->Status();
}

TEST_F(HttpClientTest, ARoutineAwaitsTheExchange) {
  // Starts from an empty scheduler, so routines left by an earlier test cannot run here.
  platform::RoutineScheduler::Reset();
  auto result = std::make_shared<RoutineResult>();
  auto request = HttpClient::PostForm(Url("payment"), HttpForm(), Options());
  platform::RoutineScheduler::Start(AwaitPost(request, result));
  // Start has returned while the exchange is still pending, and the routine is waiting at its
  // co_await.
  EXPECT_FALSE(result->resumed);
  for (int frame = 0; frame < 15000 && !result->resumed; ++frame) {
    // The pump comes before the update phase, so a request that completes in this frame also
    // resumes its routine in this frame. In the other order the routine would lag one frame behind
    // and the comparison below would fail.
    HttpClient::Pump();
    platform::RoutineScheduler::RunUpdatePhase();
    EXPECT_EQ(result->resumed, request->IsDone());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(result->resumed);
  EXPECT_EQ(result->status, 200);
  platform::RoutineScheduler::Reset();
}

}  // namespace
