// The tracker-dev executable as `make run` and the process tests start it: its start-up lines, faults
// given on its command line, the reports listing, a flawed certificate, and a clean stop.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/net/HttpClient.h"
#include "tests/support/TempDir.h"

// POSIX leaves the declaration of this variable to the program. It is passed to posix_spawn so
// that the child inherits the environment of the test.
extern char** environ;

using platform::HttpClient;
using platform::HttpForm;
using Json = nlohmann::json;

namespace {

// A tracker-dev child process whose start-up lines are read until the dashboard's address.
class TrackerDevProcess {
 public:
  // Starts the child with its standard output going into a pipe that StartLines reads. If the pipe
  // or the spawn fails, _pid stays or becomes -1, no lines arrive, and the test fails on its first
  // check of them.
  explicit TrackerDevProcess(std::vector<std::string> arguments) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The program's path becomes argv[0]. It is inserted before the pointers are collected,
    // because an insertion may move the strings and leave earlier pointers dangling.
    arguments.insert(arguments.begin(), CK_TRACKER_DEV);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&_pid, CK_TRACKER_DEV, &actions, nullptr, argv.data(), environ) != 0) _pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its copy of the write end. While it stayed open, a read would never
    // report the end of the output after the child had exited.
    close(out[1]);
    _out = out[0];
  }
  // Ends a child that Terminate has not already reaped, for example after a failed assertion. The
  // waitpid keeps it from staying behind as a zombie.
  ~TrackerDevProcess() {
    if (_pid > 0) {
      kill(_pid, SIGKILL);
      waitpid(_pid, nullptr, 0);
    }
    if (_out >= 0) close(_out);
  }

  // The start-up lines ("tracker-dev: NAME VALUE"), by NAME, once the dashboard's line has come.
  std::map<std::string, std::string> StartLines(double seconds = 20) {
    std::map<std::string, std::string> lines;
    std::string pending;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline && lines.count("dashboard at") == 0) {
      pollfd watched{_out, POLLIN, 0};
      // Waiting at most 100 ms at a time lets the loop look at its deadline even when the child
      // prints nothing.
      if (poll(&watched, 1, 100) <= 0) continue;
      char buffer[1024];
      const ssize_t got = read(_out, buffer, sizeof(buffer));
      if (got <= 0) break;
      pending.append(buffer, static_cast<size_t>(got));
      // A read may stop in the middle of a line, so only text up to a newline is taken and the
      // rest waits in pending for the next read.
      for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
        const std::string line = pending.substr(0, end);
        _all += line + "\n";
        for (const char* name : {"serving", "attribution service at", "CA file", "dashboard at"}) {
          // For example, "tracker-dev: CA file /tmp/x/ca.pem" is stored under "CA file" with the
          // value "/tmp/x/ca.pem".
          const std::string prefix = std::string("tracker-dev: ") + name + " ";
          if (line.rfind(prefix, 0) == 0) lines[name] = line.substr(prefix.size());
        }
      }
    }
    return lines;
  }
  const std::string& Output() const { return _all; }

  // SIGTERM, and the exit status once it has ended.
  int Terminate() {
    kill(_pid, SIGTERM);
    int status = 0;
    waitpid(_pid, &status, 0);
    _pid = -1;
    // Death by a signal gives 128 plus its number, as in a shell: 143 for SIGTERM. It can
    // therefore not be mistaken for the clean exit status 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t _pid = -1;
  int _out = -1;
  std::string _all;
};

// Posts a small payment form and pumps the client until the request ends. The 15 s limit exceeds
// the request's own 10 s timeout, so a timeout shows up as the request's error.
std::shared_ptr<platform::HttpRequest> Send(const std::string& url, const std::string& caFile) {
  platform::HttpRequestOptions options;
  options.caFile = caFile;
  options.timeoutSeconds = 10;
  auto request = HttpClient::PostForm(
      url, HttpForm().Add("isSubscription", "0").Add("receipt", "r").Add("userInitiated", "1"), options);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!request->IsDone() && std::chrono::steady_clock::now() < deadline) {
    HttpClient::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return request;
}

TEST(TrackerDevProcess, PrintsItsAddressesTakesFaultsFromTheCommandLineAndStopsCleanly) {
  ck::test::TempDir dir;
  TrackerDevProcess tracker({"--port", "0", "--data-dir", (dir.Path() / "data").string(), "--fault",
                             R"(payment={"httpStatus":503,"count":1})"});
  auto lines = tracker.StartLines();
  ASSERT_EQ(lines.count("dashboard at"), 1u) << tracker.Output();
  const std::string base = lines["serving"];
  ASSERT_EQ(base.rfind("https://127.0.0.1:", 0), 0u) << base;
  // Cutting the 7 characters of "tracker" from the base address leaves the root with its closing
  // slash, to which "attribution" can be added directly.
  EXPECT_EQ(lines["dashboard at"], base.substr(0, base.size() - std::string("tracker").size()));
  EXPECT_EQ(lines["attribution service at"], lines["dashboard at"] + "attribution");
  const std::string caFile = lines["CA file"];

  // The fault was given with a count of 1, so it is used up by the first request and the second
  // gets the normal answer.
  EXPECT_EQ(Send(base + "/payment", caFile)->Status(), 503);
  EXPECT_EQ(Send(base + "/payment", caFile)->Status(), 200);

  // What follows the prefix is the port and then "/tracker"; stoi stops at the slash.
  httplib::SSLClient admin("127.0.0.1", std::stoi(base.substr(std::string("https://127.0.0.1:").size())));
  admin.set_ca_cert_path(caFile.c_str());
  admin.enable_server_certificate_verification(true);
  auto reports = admin.Get("/dev/reports");
  ASSERT_TRUE(reports);
  const Json listed = Json::parse(reports->body);
  ASSERT_EQ(listed["payments"].size(), 2u);  // the faulted one was received all the same
  EXPECT_EQ(listed["payments"][1]["receipt"], "r");
  // Status 0 means that the process handled SIGTERM and exited by itself; being killed by it would
  // give 143.
  EXPECT_EQ(tracker.Terminate(), 0);
  HttpClient::AbortAll();
}

TEST(TrackerDevProcess, ServesAFlawedCertificateOnRequest) {
  ck::test::TempDir dir;
  TrackerDevProcess tracker(
      {"--port", "0", "--data-dir", (dir.Path() / "data").string(), "--certificate-flaw", "expired"});
  auto lines = tracker.StartLines();
  ASSERT_EQ(lines.count("CA file"), 1u) << tracker.Output();
  EXPECT_EQ(lines["CA file"], (dir.Path() / "data" / "flawed-ca.pem").string());
  auto refused = Send(lines["serving"] + "/payment", lines["CA file"]);
  // Status 0 stands for no HTTP answer: the handshake fails although the client was given the CA
  // file that the process itself named.
  EXPECT_EQ(refused->Status(), 0);
  EXPECT_NE(refused->Error().find("expired"), std::string::npos) << refused->Error();
  EXPECT_EQ(tracker.Terminate(), 0);
  HttpClient::AbortAll();
}

}  // namespace
