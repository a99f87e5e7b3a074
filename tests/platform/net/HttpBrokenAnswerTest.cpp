// Answers that break after they have begun: the status line and the headers arrive, then the body is
// cut short or never comes. The client reports no answer at all (status 0, no body) with the
// transport's reason, never the status and the part of a body that did arrive.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/net/HttpClient.h"
#include "tests/support/TempDir.h"
#include "tools/tracker-dev/TrackerServer.h"

using platform::HttpClient;
using platform::HttpForm;
using platform::HttpRequest;
using trackerdev::EndpointFault;
using trackerdev::TrackerOptions;
using trackerdev::TrackerServer;

namespace {

bool PumpUntilDone(const HttpRequest& request, double seconds = 15) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!request.IsDone() && std::chrono::steady_clock::now() < deadline) {
    HttpClient::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return request.IsDone();
}

TEST(HttpBrokenAnswer, ACutOrStalledBodyIsNoAnswer) {
  struct Case {
    const char* name;
    EndpointFault fault;
    const char* errorFragment;
  };
  EndpointFault cutAfterHeaders;
  cutAfterHeaders.cutBodyAfter = 0;
  EndpointFault cutInside;
  cutInside.cutBodyAfter = 7;
  cutInside.httpStatus = 500;  // an error status does not make a cut answer an answer either
  EndpointFault stalled;
  stalled.stallSeconds = 5;
  const Case cases[] = {
      {"cut after the headers", cutAfterHeaders, "closed"},
      {"cut inside the body", cutInside, "closed"},
      {"stalled after the headers past the timeout", stalled, "timed out"},
  };
  ck::test::TempDir dir;
  for (const bool https : {true, false}) {
    TrackerOptions options;
    options.dataDir = dir.Path() / (https ? "https" : "http");
    options.https = https;
    TrackerServer server(options);
    ASSERT_TRUE(server.Start());
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (https ? " (HTTPS)" : " (HTTP)"));
      server.SetFault("payment", c.fault);
      platform::HttpRequestOptions requestOptions;
      requestOptions.caFile = server.CaFile().string();
      requestOptions.timeoutSeconds = 1;
      const auto start = std::chrono::steady_clock::now();
      auto request =
          HttpClient::PostForm(server.BaseUrl() + "/payment", HttpForm().Add("receipt", "r"), requestOptions);
      ASSERT_TRUE(PumpUntilDone(*request));
      EXPECT_EQ(request->Status(), 0);
      EXPECT_EQ(request->Body(), "");
      EXPECT_NE(request->Error().find(c.errorFragment), std::string::npos) << request->Error();
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
      // The tracker did begin its answer: the request was read and answered with headers.
      const auto stored = server.Requests("payment");
      ASSERT_FALSE(stored.empty());
      EXPECT_NE(stored.back().answerStatus, 0);
    }
    server.ClearFaults();
    platform::HttpRequestOptions healthyOptions;
    healthyOptions.caFile = server.CaFile().string();
    healthyOptions.timeoutSeconds = 5;
    auto healthy = HttpClient::PostForm(server.BaseUrl() + "/payment", HttpForm(), healthyOptions);
    ASSERT_TRUE(PumpUntilDone(*healthy));
    EXPECT_EQ(healthy->Status(), 200) << healthy->Error();
    HttpClient::AbortAll();
  }
}

}  // namespace
