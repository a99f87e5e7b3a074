// What the local tracker does with requests no honest client sends: broken body framing, bodies
// over the limit, slow heads and floods of idle sockets.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "platform/net/HttpClient.h"
#include "tests/support/TempDir.h"
#include "tests/tools/tracker-dev/RawConnection.h"
#include "tools/tracker-dev/TrackerServer.h"

using ck::test::RawConnection;
using ck::test::StatusOf;
using platform::HttpClient;
using platform::HttpForm;
using platform::HttpRequest;
using trackerdev::TrackerOptions;
using trackerdev::TrackerServer;

namespace {

constexpr size_t kLimit = 1024;

bool PumpUntilDone(const HttpRequest& request, double seconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!request.IsDone() && std::chrono::steady_clock::now() < deadline) {
    HttpClient::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return request.IsDone();
}

std::string Head(const std::string& framing) {
  return "POST /tracker/payment HTTP/1.1\r\nHost: 127.0.0.1\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\n" +
         framing + "\r\n";
}

class RequestLimitsTest : public ::testing::Test {
 protected:
  void StartServer(TrackerOptions options) {
    options.dataDir = _dir.Path() / "data";
    options.https = false;
    _server = std::make_unique<TrackerServer>(std::move(options));
    ASSERT_TRUE(_server->Start());
  }
  void StartServer() {
    TrackerOptions options;
    options.maxBodyBytes = kLimit;
    options.readTimeoutSeconds = 0.5;
    StartServer(options);
  }
  void TearDown() override { HttpClient::AbortAll(); }

  std::shared_ptr<HttpRequest> Post(const HttpForm& form, bool chunked, double timeout = 10) {
    platform::HttpRequestOptions options;
    options.chunked = chunked;
    options.timeoutSeconds = timeout;
    auto request = HttpClient::PostForm(_server->BaseUrl() + "/payment", form, options);
    EXPECT_TRUE(PumpUntilDone(*request, timeout + 5));
    return request;
  }

  ck::test::TempDir _dir;
  std::unique_ptr<TrackerServer> _server;
};

TEST_F(RequestLimitsTest, BrokenBodyFramingIsRefusedAndNothingIsStored) {
  StartServer();
  struct Case {
    const char* name;
    std::string request;
    // The client ends its side after the bytes, instead of just going quiet. The library cannot
    // answer a half-closed connection; it only closes it.
    bool finishSending;
  };
  const Case cases[] = {
      {"duplicate Content-Length", Head("Content-Length: 3\r\nContent-Length: 3\r\n") + "a=1", false},
      {"conflicting Content-Length", Head("Content-Length: 3\r\nContent-Length: 4\r\n") + "a=12", false},
      {"non-numeric Content-Length", Head("Content-Length: three\r\n") + "a=1", false},
      {"negative Content-Length", Head("Content-Length: -3\r\n") + "a=1", false},
      {"listed Content-Length", Head("Content-Length: 3, 3\r\n") + "a=1", false},
      {"body shorter than its length, then silence", Head("Content-Length: 40\r\n") + "a=1", false},
      {"malformed chunk size", Head("Transfer-Encoding: chunked\r\n") + "zz\r\na=1\r\n0\r\n\r\n", false},
      {"chunks that stop before the last", Head("Transfer-Encoding: chunked\r\n") + "3\r\na=1\r\n", false},
      {"body shorter than its length, then the end", Head("Content-Length: 40\r\n") + "a=1", true},
      {"chunks that end before the last", Head("Transfer-Encoding: chunked\r\n") + "3\r\na=1\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(_server->Port());
    ASSERT_TRUE(connection.Connected());
    ASSERT_TRUE(connection.Send(c.request));
    if (c.finishSending) connection.FinishSending();
    const std::string answer = connection.ReadUntilClosed(5);
    EXPECT_TRUE(connection.ClosedByPeer());
    if (!c.finishSending) {
      EXPECT_EQ(StatusOf(answer), 400) << answer;
      EXPECT_NE(answer.find("\"error\""), std::string::npos) << answer;
    }
    EXPECT_TRUE(_server->Requests().empty());
  }
  // The same bytes, framed honestly, are stored.
  RawConnection honest(_server->Port());
  honest.Send(Head("Content-Length: 3\r\nConnection: close\r\n") + "a=1");
  EXPECT_EQ(StatusOf(honest.ReadUntilClosed(5)), 200);
  ASSERT_EQ(_server->Requests().size(), 1u);
  EXPECT_EQ(*_server->Requests()[0].Field("a"), "1");
}

TEST_F(RequestLimitsTest, BodiesOverTheLimitAreRefusedChunkedOrNot) {
  StartServer();
  const std::string fits(kLimit - 2, 'x');  // "v=" + this is exactly the limit
  for (const bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "with a length");
    EXPECT_EQ(Post(HttpForm().Add("v", fits), chunked)->Status(), 200);
    auto tooLarge = Post(HttpForm().Add("v", fits + "x"), chunked);
    EXPECT_EQ(tooLarge->Status(), 413) << tooLarge->Error();
    auto farTooLarge = Post(HttpForm().Add("v", std::string(4 << 20, 'y')), chunked);
    EXPECT_EQ(farTooLarge->Status(), 413) << farTooLarge->Error();
  }
  const auto stored = _server->Requests();
  ASSERT_EQ(stored.size(), 2u);
  for (const auto& request : stored) EXPECT_EQ(request.body.size(), kLimit);

  // A length over the limit is refused without reading a body that may never come.
  RawConnection claim(_server->Port());
  claim.Send(Head("Content-Length: 99999999999\r\n"));
  EXPECT_EQ(StatusOf(claim.ReadUntilClosed(5)), 413);
  EXPECT_EQ(_server->Requests().size(), 2u);
}

// Slow heads and idle sockets from the same client as the game: its requests keep being answered,
// and the hostile connections are closed once they have gone on too long.
TEST_F(RequestLimitsTest, SlowHeadsAndIdleFloodsDoNotStopNormalRequests) {
  constexpr int kSlowHeads = 20;
  int idleSockets = 2000;
  // Both ends of every socket live in this process.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  const int affordable = static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 20) / 2) - 200;
  if (affordable < idleSockets) {
    std::printf("only %d idle sockets: the descriptor limit is %llu\n", affordable,
                static_cast<unsigned long long>(files.rlim_cur));
    idleSockets = affordable;
  }
  TrackerOptions options;
  options.connections.headSeconds = 1.5;
  options.connections.idlePerClient = 16;
  options.connections.maxWorkers = 64;  // fewer workers than hostile connections
  StartServer(options);

  std::vector<RawConnection> slow;
  for (int i = 0; i < kSlowHeads; ++i) {
    slow.emplace_back(_server->Port());
    slow.back().Send("POST /tracker/payment HTTP/1.1\r\n");
  }
  std::vector<RawConnection> idle;
  idle.reserve(static_cast<size_t>(idleSockets));
  for (int i = 0; i < idleSockets; ++i) idle.emplace_back(_server->Port(), /*blocking=*/false);

  const auto start = std::chrono::steady_clock::now();
  int answered = 0;
  double slowest = 0;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(4)) {
    for (RawConnection& connection : slow) connection.Send("X");  // a header byte now and then
    const auto sent = std::chrono::steady_clock::now();
    auto request = Post(HttpForm().Add("n", std::to_string(answered)), false, 3);
    slowest =
        std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count());
    ASSERT_EQ(request->Status(), 200) << request->Error();
    ++answered;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_GE(answered, 10);
  EXPECT_LT(slowest, 2.0);
  EXPECT_EQ(_server->Requests().size(), static_cast<size_t>(answered));
  // Every slow head was cut (it never completed); the idle sockets beyond the client's share too.
  for (RawConnection& connection : slow) EXPECT_TRUE(connection.WaitClosed(3));
  EXPECT_GE(_server->ClosedConnectionCount(), static_cast<std::uint64_t>(kSlowHeads + idleSockets - 16));
}

}  // namespace
