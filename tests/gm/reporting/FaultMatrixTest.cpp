// The stored reports under every fault the tracker (or the way to it) can show: the finished
// progress, the session outbox and the confirmation of accepted keys. For each fault: no crash, the
// failure path of each report (its log line, what stays stored, the retry 10 s later) where the
// report's acceptance rule sees a failure, and delivery of everything once the fault is lifted.
//
// Acceptance rules: a progress list needs a 200 answer with a JSON object whose "ServerReturnCode" is
// not -1; a session outbox and a confirmation need a 200, whatever the body.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/prefs/Preferences.h"
#include "tests/gm/reporting/ReportingFixture.h"
#include "tools/tracker-dev/Certificates.h"
#include "tools/tracker-dev/ClosedPort.h"

namespace {

using trackerdev::CertificateFlaw;
using trackerdev::EndpointFault;
using ZintarGM::VelGmPlayerProgress;
using ZintarGM::VelGmSessionReporting;

constexpr const char* kProgress = "updatePlayerProgress";
constexpr const char* kData = "updateSessionData";
constexpr const char* kSuccess = "updateSessionDataSuccess";

enum class Path { Fault, ClosedPort, Flawed };

struct Row {
  const char* name;
  std::function<void(EndpointFault&)> fault;  // for Path::Fault, applied to every report's endpoint
  Path path;
  std::optional<CertificateFlaw> flaw;
  bool progressFails;
  bool sessionFails;  // the outbox and the confirmation alike
};

// A fault of the tracker's answers, and which reports see a failure in it.
Row Answer(const char* name, std::function<void(EndpointFault&)> fault, bool progressFails = true,
           bool sessionFails = true) {
  return Row{name, std::move(fault), Path::Fault, std::nullopt, progressFails, sessionFails};
}
// Nothing answers at all: every report fails.
Row Unreachable(const char* name, Path path, std::optional<CertificateFlaw> flaw = std::nullopt) {
  return Row{name, {}, path, flaw, true, true};
}

class FaultMatrixTest : public ck::test::ReportingFixture {
 protected:
  static EndpointFault Make(const std::function<void(EndpointFault&)>& set) {
    EndpointFault fault;
    set(fault);
    return fault;
  }

  static bool ProgressStored() {
    return platform::Preferences::HasKey(VelGmPlayerProgress::PlayerProgressKey);
  }
  static bool OutboxEmpty() { return VelGmSessionReporting::SentSessionData() == "{}"; }
  static bool KeysEmpty() { return VelGmSessionReporting::UpdatedSessionDataKeyString().empty(); }

  // A fresh install, registered with the healthy tracker, "GameStart" delivered.
  void FreshClient() {
    platform::Engine::Reset();
    platform::Preferences::DeleteAll();
    Server().ClearFaults();
    Server().ClearRequests();
    platform::HttpClient::SetDefaultCaFile(Server().CaFile().string());
    StartClient();
    Progress().StartProgress(1);
    Progress().StopProgress(1, 1);
    ASSERT_TRUE(StepUntil([] { return !ProgressStored() && platform::HttpClient::InFlightCount() == 0; }));
    Settle();
    log->Clear();
  }

  // A finished step and a session entry, both sent at once; frames until each has failed or been
  // delivered as the row expects.
  void Report(const Row& row) {
    Progress().StartProgress(2);
    StepSeconds(3);
    Progress().StopProgress(2, 1);
    platform::Engine::RaisePause(true);
    Step();
    platform::Engine::RaisePause(false);
    ASSERT_TRUE(StepUntil(
        [&] {
          const bool progressDone = row.progressFails ? Errors(kProgressRejected) >= 1 : !ProgressStored();
          const bool sessionDone =
              row.sessionFails ? Errors(kSessionFailed) >= 1 : OutboxEmpty() && KeysEmpty();
          return progressDone && sessionDone;
        },
        45));
    Step(2);
  }

  void RunRow(const Row& row);

  static constexpr const char* kProgressRejected = "UpdatePlayerProgress REJECTED! responseCode: ";
  static constexpr const char* kSessionFailed = "ReportSessionForNewMarketing FAILED!";

  std::optional<trackerdev::TlsCredential> _authority =
      trackerdev::Certificates::MakeAuthority("fault matrix CA");
  ck::test::TempDir _certificates;
  trackerdev::ClosedPort _closed;
};

void FaultMatrixTest::RunRow(const Row& row) {
  SCOPED_TRACE(row.name);
  ASSERT_TRUE(_authority);
  const auto trustedCa = _certificates.Path() / "ca.pem";
  std::ofstream(trustedCa) << _authority->certificatePem;
  FreshClient();
  const std::string healthyUrl = ZintarGM::VelGm::VelGmTrackerUrl;
  std::unique_ptr<trackerdev::TrackerServer> flawed;
  switch (row.path) {
    case Path::Fault:
      for (const char* endpoint : {kProgress, kData, kSuccess}) Server().SetFault(endpoint, Make(row.fault));
      break;
    case Path::ClosedPort:
      ZintarGM::VelGm::VelGmTrackerUrl = _closed.Url("/tracker");
      break;
    case Path::Flawed: {
      trackerdev::TrackerOptions options;
      options.dataDir = _certificates.Path() / "flawed";
      options.serverCredential = trackerdev::Certificates::MakeFlawedServer(*_authority, *row.flaw);
      ASSERT_TRUE(options.serverCredential);
      flawed = std::make_unique<trackerdev::TrackerServer>(options);
      ASSERT_TRUE(flawed->Start());
      ZintarGM::VelGm::VelGmTrackerUrl = flawed->BaseUrl();
      platform::HttpClient::SetDefaultCaFile(trustedCa.string());
      break;
    }
  }

  Report(row);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Errors(kProgressRejected) > 0, row.progressFails);
  EXPECT_EQ(ProgressStored(), row.progressFails);
  EXPECT_EQ(Errors(kSessionFailed) > 0, row.sessionFails);
  EXPECT_EQ(OutboxEmpty(), !row.sessionFails);
  if (flawed) {
    EXPECT_TRUE(flawed->Requests().empty());  // refused before anything was sent
  }

  // Retried 10 s of real time later, and failing again while the fault lasts.
  const bool slow = row.fault && Make(row.fault).delaySeconds > 0;
  if (!slow) {
    const std::size_t progressFailures = Errors(kProgressRejected);
    const std::size_t sessionFailures = Errors(kSessionFailed);
    StepSeconds(10.5);
    Settle();
    if (row.progressFails) {
      EXPECT_GT(Errors(kProgressRejected), progressFailures);
    }
    if (row.sessionFails) {
      EXPECT_GT(Errors(kSessionFailed), sessionFailures);
    }
  }

  // The confirmation under the same fault, once the outbox has been taken.
  if (row.path == Path::Fault && row.sessionFails) {
    Server().ClearFaults();
    Server().SetFault(kSuccess, Make(row.fault));
    StepSeconds(10.5);
    ASSERT_TRUE(StepUntil([&] { return OutboxEmpty() && Errors("NotifyServer FAILED!") >= 1; }, 45));
    EXPECT_FALSE(KeysEmpty());
  }

  // Lifted: everything is delivered by the next retries.
  Server().ClearFaults();
  ZintarGM::VelGm::VelGmTrackerUrl = healthyUrl;
  platform::HttpClient::SetDefaultCaFile(Server().CaFile().string());
  StepSeconds(10.5);
  EXPECT_TRUE(StepUntil([] { return !ProgressStored() && OutboxEmpty() && KeysEmpty(); }, 60));
  Settle();
  EXPECT_FALSE(Requests(kProgress).empty());
  EXPECT_FALSE(Requests(kSuccess).empty());
  if (flawed) flawed->Stop();
}

TEST_F(FaultMatrixTest, EveryFaultIsSurvivedRetriedAndDeliveredOnceLifted) {
  const Row rows[] = {
      Answer("HTTP 500", [](EndpointFault& f) { f.httpStatus = 500; }),
      Answer("HTTP 404",
             [](EndpointFault& f) {
               f.httpStatus = 404;
               f.body = "Not Found";
             }),
      Answer(
          "an HTML body",
          [](EndpointFault& f) {
            f.body = "<html><body>Bad Gateway</body></html>";
            f.contentType = "text/html";
          },
          true, false),
      Answer(
          "an empty body", [](EndpointFault& f) { f.body = ""; }, true, false),
      Answer(
          "truncated JSON", [](EndpointFault& f) { f.body = R"({"ServerReturnCode":0,"pla)"; }, true, false),
      Answer(
          "ServerReturnCode -1", [](EndpointFault& f) { f.serverReturnCode = -1; }, true, false),
      Unreachable("connection refused", Path::ClosedPort),
      Answer("connection reset", [](EndpointFault& f) { f.resetConnection = true; }),
      Answer("a body cut short", [](EndpointFault& f) { f.cutBodyAfter = 4; }),
      Answer("connection dropped", [](EndpointFault& f) { f.dropConnection = true; }),
      Unreachable("a certificate from an unknown CA", Path::Flawed, CertificateFlaw::UnknownAuthority),
      Unreachable("an expired certificate", Path::Flawed, CertificateFlaw::Expired),
      Unreachable("a wrong host name", Path::Flawed, CertificateFlaw::WrongHostName),
  };
  for (const Row& row : rows) RunRow(row);
}

// Its own test, as it takes the longest time limit (30 s for progress) in real time.
TEST_F(FaultMatrixTest, AnAnswerSlowerThanTheTimeLimitIsAFailure) {
  RunRow(Answer("slower than the timeout", [](EndpointFault& f) { f.delaySeconds = 32; }));
}

}  // namespace
