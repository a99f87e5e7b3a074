// tracker-dev's dashboard with 10,000 stored requests: the page (GET /) and its live data
// (GET /dev/dashboard.json, when something changed and when nothing did), timed from a client on
// loopback, over plain HTTP so that the figures are the tracker's work and not TLS. Goal: each under
// 50 ms.
//
// The requests are a game's mix for three players: initialize, progress steps, session entries with
// impressions and their confirmations, payments, attribute and performance reports, a few failed.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/log/Log.h"
#include "tools/tracker-dev/TrackerServer.h"

namespace {

// Times GET requests against a tracker server running in this process. The first call of Shared
// builds one Fixture, which starts the server on a fresh temporary folder, registers the players
// and posts generated forms until the store is full. The benchmarks then share that server and its
// one client, and differ only in the path they pass to Get. A server that does not start, a post
// without an answer or a wrong final count aborts the program, so no figure comes from a partly
// filled store.
constexpr int kStoredRequests = 10000;
constexpr int kPlayers = 3;

// Percent-encodes each byte other than letters, digits, '-', '_' and '.', so '{' becomes "%7B".
// The bytes are read as unsigned because isalnum must not be given a negative value, and so that
// two hexadecimal digits are enough.
std::string Encode(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof(hex), "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// One of the game's requests, the n-th of a player.
std::pair<std::string, std::string> GameRequest(int n, int player) {
  const std::string envelope = "clientApiVersion=1.2&secretKey=k&gameId=7&playerId=" + std::to_string(player);
  // Differs for each n: n = 10 for player 2 gives "2_1700000300".
  const std::string key = std::to_string(player) + "_" + std::to_string(1700000000 + n * 30);
  // Out of eight consecutive n, two are progress steps, two session entries, two confirmations and
  // one a payment; the eighth alternates between a performance report and push attributes.
  switch (n % 8) {
    case 0:
    case 1: {
      // The number runs from 100 to 159, a new one every eight requests: n = 808 gives 101 % 60 =
      // 41, so "L141".
      const std::string step = "L" + std::to_string(100 + n / 8 % 60).substr(0, 3);
      return {"updatePlayerProgress",
              envelope + "&progress=" +
                  Encode(R"([{"stepName":")" + step + R"(","stepCount":1,"stepDuration":)" +
                         std::to_string(20 + n % 40) + R"(,"status":)" + std::to_string(n % 3 == 0 ? 0 : 1) +
                         "}]")};
    }
    case 2:
    case 3:
      // The value of "i" is itself JSON held in a string, so its quotes carry backslashes before
      // Encode escapes the whole text.
      return {
          "updateSessionData",
          envelope + "&sessionData=" +
              Encode(R"({"impressionDataList":[{"k":")" + key + R"(","d":30,"i":"{\"impressionDataList\":)" +
                     R"([{\"g\":\"\",\"n\":\"NaN\",\"f\":\"\",\"c\":1,\"r\":0.0}]}"}]})")};
    case 4:
    case 5:
      return {"updateSessionDataSuccess", "clientApiVersion=1.2&secretKey=k&gameId=7&keys=" + key};
    case 6:
      return {"payment",
              envelope + "&isSubscription=0&receipt=receipt-" + std::to_string(n) + "&userInitiated=1"};
    default:
      return n % 16 == 7
                 ? std::pair<std::string, std::string>{"performance",
                                                       envelope +
                                                           "&deviceModel=PC&deviceOs=Linux"
                                                           "&qualitySetting=8&initialFps=40&finalFps=58"}
                 : std::pair<std::string, std::string>{"updatePlayerPushAttributes",
                                                       envelope + "&pushToken=t" + std::to_string(n)};
  }
}

class Fixture {
 public:
  Fixture() {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/bench-tracker-XXXXXX";
    _dir = mkdtemp(pattern);
    trackerdev::TrackerOptions options;
    options.dataDir = _dir / "data";
    options.https = false;
    _server = std::make_unique<trackerdev::TrackerServer>(options);
    if (!_server->Start()) std::abort();
    // The options name no port, so the server is asked for it once it has started.
    _client = std::make_unique<httplib::Client>("127.0.0.1", _server->Port());
    _client->set_keep_alive(true);
    // Without this, small packets could be held back and the delay would count in the timings.
    _client->set_tcp_nodelay(true);
    for (int player = 0; player < kPlayers; ++player) {
      Post("initialize", "clientApiVersion=1.2&secretKey=k&gameId=7&platform=2&deviceId=device-" +
                             std::to_string(player) + "&lang=English&deviceModel=PC&clientVersion=0.1");
    }
    trackerdev::EndpointFault fault;
    fault.httpStatus = 500;
    // The registrations above are stored requests too, so the loop starts at 3 and adds 9997 to
    // reach 10000.
    for (int n = kPlayers; n < kStoredRequests; ++n) {
      // The fault covers ten values of n from each multiple of 500, and just one of them is a
      // payment: n = 502 in the first window. That makes 19 failed payments in all.
      if (n % 500 == 0) _server->SetFault("payment", fault);
      if (n % 500 == 10) _server->ClearFaults();
      const auto [endpoint, form] = GameRequest(n, 1 + n % kPlayers);
      Post(endpoint, form);
    }
    if (_server->Store().RequestCount() != kStoredRequests) std::abort();
  }
  ~Fixture() {
    // The client goes first to close its kept-alive connection, then the server stops, and only
    // then is the folder it was given removed.
    _client.reset();
    _server->Stop();
    std::error_code ignored;
    std::filesystem::remove_all(_dir, ignored);
  }

  httplib::Client& Client() { return *_client; }
  std::string CurrentVersion() {
    auto answer = _client->Get("/dev/dashboard.json");
    // 11 is the length of the searched text, so the position is the first character of the
    // version, which runs to the next quote.
    const size_t at = answer->body.find("\"version\":\"") + 11;
    return answer->body.substr(at, answer->body.find('"', at) - at);
  }

 private:
  void Post(const std::string& endpoint, const std::string& form) {
    // Only a missing answer aborts; an error status, such as the 500 of a faulted payment, counts
    // as an answer.
    if (!_client->Post("/tracker/" + endpoint, form, "application/x-www-form-urlencoded")) std::abort();
  }

  std::filesystem::path _dir;
  std::unique_ptr<trackerdev::TrackerServer> _server;
  std::unique_ptr<httplib::Client> _client;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void Get(benchmark::State& state, const std::string& path) {
  // Fetched before the loop, so that building the fixture is not timed.
  Fixture& fixture = Shared();
  size_t bytes = 0;
  for (auto _ : state) {
    auto answer = fixture.Client().Get(path);
    if (!answer || answer->status != 200) {
      state.SkipWithError("the tracker did not answer");
      return;
    }
    bytes = answer->body.size();
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}

void BM_DashboardPage(benchmark::State& state) {
  Get(state, "/");
}

void BM_DashboardDataChanged(benchmark::State& state) {
  Get(state, "/dev/dashboard.json?version=stale");
}

void BM_DashboardDataUnchanged(benchmark::State& state) {
  // The version is read once, ahead of the timed loop, and stays current because nothing is posted
  // after the fixture is built.
  Get(state, "/dev/dashboard.json?version=" + Shared().CurrentVersion());
}

// For scale: the same client and server answering the smallest request there is.
void BM_LoopbackRoundTrip(benchmark::State& state) {
  Get(state, "/dashboard.css");
}

BENCHMARK(BM_DashboardPage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_DashboardDataChanged)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_DashboardDataUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_LoopbackRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

}  // namespace
