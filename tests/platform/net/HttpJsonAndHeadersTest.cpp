// JSON posts, GETs and extra request headers, against the local tracker in this process over HTTPS.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/net/HttpClient.h"
#include "tests/support/TempDir.h"
#include "tools/tracker-dev/TrackerServer.h"

using platform::HttpClient;
using platform::HttpForm;
using platform::HttpRequest;
using platform::HttpRequestOptions;
using trackerdev::TrackerOptions;
using trackerdev::TrackerServer;

namespace {

// No engine frame runs here, so the test pumps the client by hand. A timeout is not an error in
// itself: the result is just whether the request finished, and callers assert on it before they
// read the status or body.
bool PumpUntilDone(const HttpRequest& request, double seconds = 15) {
  // Adding a duration of double keeps fractions of a second, and the steady clock keeps the
  // deadline unaffected by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!request.IsDone() && std::chrono::steady_clock::now() < deadline) {
    HttpClient::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return request.IsDone();
}

class HttpJsonAndHeadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TrackerOptions options;
    options.dataDir = _dir.Path() / "tracker";
    _server = std::make_unique<TrackerServer>(std::move(options));
    ASSERT_TRUE(_server->Start());
  }
  // Runs before the fixture's members are destroyed, so requests left open by a failed assertion
  // are aborted while the server still exists.
  void TearDown() override { HttpClient::AbortAll(); }

  // Each request built from these options carries both extra headers. The second value contains a
  // space, which must arrive unchanged and not encoded as it would be in a form body.
  HttpRequestOptions Options(bool chunked = false) const {
    HttpRequestOptions options;
    options.timeoutSeconds = 15;
    options.chunked = chunked;
    options.caFile = _server->CaFile().string();
    options.headers = {{"X-Dev-Key", "k3y"}, {"X-Other", "two words"}};
    return options;
  }

  std::string Url(const std::string& endpoint) const { return _server->BaseUrl() + "/" + endpoint; }

  ck::test::TempDir _dir;
  std::unique_ptr<TrackerServer> _server;
};

TEST_F(HttpJsonAndHeadersTest, JsonBodyAndExtraHeadersArriveAsGiven) {
  const std::string json = R"({"name":"caf\u00e9 & more","values":"{\"a\":\"1\"}","n":[1,2]})";
  for (const bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "with a length");
    // Without clearing, the second pass would also find the first pass's request and the count of
    // one would fail.
    _server->ClearRequests();
    auto request = HttpClient::PostJson(Url("payment"), json, Options(chunked));
    ASSERT_TRUE(PumpUntilDone(*request));
    ASSERT_EQ(request->Status(), 200) << request->Error();

    const auto received = _server->Requests("payment");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].body, json);
    ASSERT_NE(received[0].Header("Content-Type"), nullptr);
    EXPECT_EQ(*received[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(received[0].Header("Expect"), nullptr);
    ASSERT_NE(received[0].Header("X-Dev-Key"), nullptr);
    EXPECT_EQ(*received[0].Header("X-Dev-Key"), "k3y");
    ASSERT_NE(received[0].Header("X-Other"), nullptr);
    EXPECT_EQ(*received[0].Header("X-Other"), "two words");
  }
}

TEST_F(HttpJsonAndHeadersTest, FormPostsCarryExtraHeadersAndGetReadsAnswers) {
  auto post = HttpClient::PostForm(Url("payment"), HttpForm().Add("a", "1"), Options());
  ASSERT_TRUE(PumpUntilDone(*post));
  ASSERT_EQ(post->Status(), 200) << post->Error();
  const auto received = _server->Requests("payment");
  ASSERT_EQ(received.size(), 1u);
  ASSERT_NE(received[0].Header("X-Dev-Key"), nullptr);
  EXPECT_EQ(*received[0].Header("X-Dev-Key"), "k3y");
  EXPECT_EQ(*received[0].Header("Content-Type"), "application/x-www-form-urlencoded");

  // The listing of what the tracker received is served to a GET.
  std::string listing = _server->BaseUrl();
  // Swaps the last /tracker and whatever follows it for the listing's path, leaving scheme, host
  // and port alone. If the base address held no /tracker, replace would throw std::out_of_range.
  listing.replace(listing.rfind("/tracker"), std::string::npos, "/dev/requests?endpoint=payment");
  auto get = HttpClient::Get(listing, Options());
  ASSERT_TRUE(PumpUntilDone(*get));
  ASSERT_EQ(get->Status(), 200) << get->Error();
  EXPECT_NE(get->Body().find("payment"), std::string::npos) << get->Body();
  EXPECT_EQ(_server->Requests("payment").size(), 1u) << "a GET is not a post";
}

TEST_F(HttpJsonAndHeadersTest, AHeaderThatCouldSplitTheRequestIsRefusedAndNothingIsSent) {
  struct Case {
    std::string name;
    std::string value;
    std::string errorMentions;
  };
  // Covers line breaks and a NUL in the value, then a space, a colon and nothing at all in the
  // name. The NUL case gives its length of 3, since the string would otherwise end after the k.
  // For the empty name the error must contain a pair of quotes, because a search for an empty
  // string would succeed in any message.
  const Case cases[] = {
      {"X-Dev-Key", "k\r\nX-Injected: 1", "X-Dev-Key"},
      {"X-Dev-Key", "k\nX-Injected: 1", "X-Dev-Key"},
      {"X-Dev-Key", std::string("k\0x", 3), "X-Dev-Key"},
      {"X Dev", "k", "X Dev"},
      {"X-Dev:", "k", "X-Dev:"},
      {"", "k", "''"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequestOptions options = Options();
    options.headers = {{c.name, c.value}};
    // Both kinds of post are tried with each bad header. There is no pumping in this loop, so the
    // request must already be done when the call returns it.
    for (auto request : {HttpClient::PostJson(Url("payment"), "{}", options),
                         HttpClient::PostForm(Url("payment"), HttpForm(), options)}) {
      ASSERT_TRUE(request->IsDone()) << "refused before anything is sent";
      EXPECT_EQ(request->Status(), 0);
      EXPECT_NE(request->Error().find(c.errorMentions), std::string::npos) << request->Error();
    }
  }
  EXPECT_TRUE(_server->Requests("payment").empty());
  EXPECT_EQ(HttpClient::InFlightCount(), 0u);
}

}  // namespace
