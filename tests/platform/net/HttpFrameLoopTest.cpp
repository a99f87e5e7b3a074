// The client inside the engine's frame: pumped before the routines step, aborted by a reset.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/net/HttpClient.h"
#include "platform/routine/Routine.h"
#include "platform/routine/RoutineScheduler.h"
#include "platform/time/Time.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempDir.h"
#include "tools/tracker-dev/TrackerServer.h"

using platform::HttpClient;
using platform::HttpForm;
using platform::HttpRequest;

namespace {

// Both fields start at -1 because 0 is a real outcome: an aborted or refused request reports
// status 0, so -1 can only mean the routine has not resumed.
struct Observed {
  long resumedInFrame = -1;
  int status = -1;
};

// The shared pointers are taken by value so that the coroutine frame holds its own copies across
// the suspension; references could dangle once the caller's temporaries are gone.
platform::Routine AwaitInRoutine(std::shared_ptr<HttpRequest> request, std::shared_ptr<Observed> observed) {
  co_await request;
  observed->resumedInFrame = platform::Time::FrameCount();
  observed->status = request->Status();
}

class HttpFrameLoopTest : public ck::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    trackerdev::TrackerOptions options;
    options.dataDir = _dir.Path();
    _server = std::make_unique<trackerdev::TrackerServer>(options);
    ASSERT_TRUE(_server->Start());
  }

  std::shared_ptr<HttpRequest> Post(const std::string& endpoint) {
    platform::HttpRequestOptions options;
    options.caFile = _server->CaFile().string();
    return HttpClient::PostForm(_server->BaseUrl() + "/" + endpoint, HttpForm().Add("a", "b"), options);
  }

  ck::test::TempDir _dir;
  std::unique_ptr<trackerdev::TrackerServer> _server;
};

TEST_F(HttpFrameLoopTest, FramesPumpTheClientAndTheWaitingRoutineResumesInTheAnswersFrame) {
  auto request = Post("payment");
  auto observed = std::make_shared<Observed>();
  platform::RoutineScheduler::Start(AwaitInRoutine(request, observed));
  long doneInFrame = -1;
  // The cap stops a request that never finishes from hanging the test: 10000 frames with at least
  // 1 ms of sleep each allow ten seconds or more.
  for (int frame = 0; frame < 10000 && observed->resumedInFrame < 0; ++frame) {
    Step();
    // Sampled right after each step and stored only once, so it holds the frame in which the
    // answer came in. If the client were pumped after the routines, the routine would resume a
    // frame later and the equality below would fail.
    if (doneInFrame < 0 && request->IsDone()) doneInFrame = platform::Time::FrameCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(observed->status, 200);
  EXPECT_GE(doneInFrame, 0);
  EXPECT_EQ(observed->resumedInFrame, doneInFrame);
}

TEST_F(HttpFrameLoopTest, EngineResetAbortsWhatIsInFlight) {
  // The ten-second delay keeps the answer from arriving during the single step, so the request is
  // still open when the reset comes. Nothing is pumped afterwards: the reset itself has to finish
  // the request and empty the in-flight count.
  trackerdev::EndpointFault slow;
  slow.delaySeconds = 10;
  _server->SetFault("payment", slow);
  auto request = Post("payment");
  Step();
  platform::Engine::Reset();
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(request->Status(), 0);
  EXPECT_EQ(HttpClient::InFlightCount(), 0u);
}

}  // namespace
