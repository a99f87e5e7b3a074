// The dashboard in a real browser (headless Chromium): what a person sees while reports arrive,
// updates without a reload, a hostile value shown as text, and the fault form's refusals. The page's
// screenshot is kept in the test artifacts folder (CK_TEST_ARTIFACTS).
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

// The system headers need not declare this, and posix_spawn takes it to give the game the test's
// own environment.
extern char** environ;

#include "platform/net/HttpClient.h"
#include "tests/support/TempDir.h"
#include "tests/tools/tracker-dev/HeadlessBrowser.h"
#include "tools/tracker-dev/TrackerServer.h"

using ck::test::HeadlessBrowser;
using platform::HttpClient;
using platform::HttpForm;
using trackerdev::TrackerOptions;
using trackerdev::TrackerServer;

namespace {

// The pin Chromium takes for a certificate it should trust without a CA: base64 of the SHA-256 of
// its public key.
std::string PublicKeyPin(const std::string& certificatePem) {
  // The BIO only reads the string's bytes in place, and the parsed certificate has its own copy,
  // so the BIO can be freed straight after parsing, whether or not that worked.
  BIO* bio = BIO_new_mem_buf(certificatePem.data(), static_cast<int>(certificatePem.size()));
  X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (certificate == nullptr) return {};
  unsigned char* der = nullptr;
  // With `der` null, OpenSSL allocates the buffer itself, and it has to go back through
  // OPENSSL_free. The encoding covers the key with its algorithm, not the whole certificate, as
  // the pin requires.
  const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate), &der);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  EVP_Digest(der, static_cast<size_t>(length), digest, &digestLength, EVP_sha256(), nullptr);
  OPENSSL_free(der);
  X509_free(certificate);
  // Base64 writes 4 characters for each 3 bytes, padded, plus a closing zero: the 32 bytes of
  // SHA-256 become 44 characters. The returned length leaves out the zero.
  unsigned char encoded[4 * EVP_MAX_MD_SIZE];
  const int encodedLength = EVP_EncodeBlock(encoded, digest, static_cast<int>(digestLength));
  return std::string(reinterpret_cast<char*>(encoded), static_cast<size_t>(encodedLength));
}

// The environment setting wins when it is set and not empty; otherwise the default compiled into
// the test is used. The folder is created on demand, and one that exists already is kept.
std::filesystem::path ArtifactsDir() {
  const char* setting = std::getenv("CK_TEST_ARTIFACTS");
  std::filesystem::path dir = setting != nullptr && *setting != 0 ? setting : CK_TEST_ARTIFACTS_DEFAULT;
  std::filesystem::create_directories(dir);
  return dir;
}

// Runs a tracker over HTTPS and a headless browser that accepts its certificate by pin. Both keep
// their files under the same temporary directory, which is declared first and so is removed last.
class DashboardBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TrackerOptions options;
    options.dataDir = _dir.Path() / "data";
    _server = std::make_unique<TrackerServer>(options);
    ASSERT_TRUE(_server->Start());
    // The data directory starts out empty, so this file exists only once the server has started.
    // The browser needs its pin as a start option, which fixes the order: server, certificate,
    // browser.
    const auto certificate = trackerdev::ReadTextFile(options.dataDir / "server.pem");
    ASSERT_TRUE(certificate);
    _browser = std::make_unique<HeadlessBrowser>(
        _dir.Path() / "browser",
        std::vector<std::string>{"--ignore-certificate-errors-spki-list=" + PublicKeyPin(*certificate)});
    ASSERT_TRUE(_browser->Start()) << _browser->Error();
  }
  void TearDown() override {
    // The browser goes before the server it has a page open on. AbortAll then drops requests that
    // are still running: HttpClient is used through static calls, so a report that ran out of time
    // would otherwise reach into the next test.
    _browser.reset();
    HttpClient::AbortAll();
  }

  // A report through the game's own HTTP client.
  int Report(const std::string& endpoint, HttpForm form) {
    // Sends the common fields first, then the caller's, and waits for the answer, so tests can
    // treat a report as one blocking call that returns the HTTP status.
    platform::HttpRequestOptions options;
    options.caFile = _server->CaFile().string();
    options.timeoutSeconds = 10;
    HttpForm envelope;
    envelope.Add("clientApiVersion", "1.2").Add("secretKey", "s3cret-value").Add("gameId", "7");
    for (const auto& [name, value] : form.Fields()) envelope.Add(name, value);
    auto request = HttpClient::PostForm(_server->BaseUrl() + "/" + endpoint, envelope, options);
    // The request is driven by calling Pump on this thread, so sleeping alone would not do. The 15
    // seconds lie above the request's own limit of 10, so a stuck request normally ends by its own
    // timeout and this one only backs it up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!request->IsDone() && std::chrono::steady_clock::now() < deadline) {
      HttpClient::Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return request->Status();
  }

  // True when the element's text (the whole page when `selector` is "body") holds `text`.
  std::string Shows(const std::string& selector, const std::string& text) {
    // Builds a JavaScript expression for WaitFor or Evaluate to run in the page; nothing is looked
    // up here. dump() quotes and escapes both arguments as string literals, so text with quotes or
    // tags can be searched for. While the element is missing, '' stands in and the expression is
    // false instead of throwing.
    return "(document.querySelector(" + HeadlessBrowser::Json(selector).dump() +
           ")||{innerText:''}).innerText" + ".includes(" + HeadlessBrowser::Json(text).dump() + ")";
  }

  ck::test::TempDir _dir;
  std::unique_ptr<TrackerServer> _server;
  std::unique_ptr<HeadlessBrowser> _browser;
};

TEST_F(DashboardBrowserTest, APersonSeesTheReportsArriveAndCanSetFaults) {
  // These reports are sent before the page is opened, so the first checks cover what it shows from
  // the start. The device model and the receipt carry markup that would set window.__injected if
  // the page ever ran it.
  ASSERT_EQ(Report("initialize", HttpForm()
                                     .Add("platform", "2")
                                     .Add("environment", "3")
                                     .Add("deviceId", "browser-device")
                                     .Add("userAge", "0")
                                     .Add("lang", "English")
                                     .Add("deviceModel", "<img src=x onerror=\"window.__injected=1\">")
                                     .Add("deviceOs", "Debian 12")
                                     .Add("clientVersion", "0.1")),
            200);
  ASSERT_EQ(
      Report("updatePlayerProgress",
             HttpForm()
                 .Add("playerId", "1")
                 .Add("progress", R"([{"stepName":"GameStart","stepCount":1,"stepDuration":5,"status":1},)"
                                  R"({"stepName":"L001","stepCount":1,"stepDuration":37,"status":1}])")),
      200);
  ASSERT_EQ(
      Report("updateSessionData",
             HttpForm()
                 .Add("playerId", "1")
                 .Add("sessionData", R"({"impressionDataList":[{"k":"1_1700000000","d":44,"i":"{}"}]})")),
      200);
  ASSERT_EQ(Report("payment", HttpForm()
                                  .Add("playerId", "1")
                                  .Add("isSubscription", "0")
                                  .Add("receipt", "<script>window.__injected=2</script>")
                                  .Add("userInitiated", "1")),
            200);

  ASSERT_TRUE(_browser->Open(_server->DashboardUrl())) << _browser->Error();
  // The player, the initialize request, a progress step with its seconds, a session entry.
  EXPECT_TRUE(_browser->WaitFor(Shows("#players", "browser-device"))) << _browser->Error();
  EXPECT_TRUE(_browser->WaitFor(Shows("#timelines", "initialize")));
  // Step name and seconds must stand in the same row; looking for them in the whole table could
  // match two different rows.
  EXPECT_TRUE(
      _browser->WaitFor("[...document.querySelectorAll('#progress tr')].some(r => "
                        "r.innerText.includes('L001') && r.innerText.includes('37'))"));
  EXPECT_TRUE(
      _browser->WaitFor("[...document.querySelectorAll('#sessions tr')].some(r => "
                        "r.innerText.includes('1_1700000000') && r.innerText.includes('44'))"));
  // Two steps were reported, GameStart and L001, but only one circle is expected: the plot marks
  // levels, not each step.
  EXPECT_TRUE(
      _browser->WaitFor("document.querySelectorAll('#plot-svg polyline.session-line').length === 1 && "
                        "document.querySelectorAll('#plot-svg circle.level-step').length === 1"));
  // Hostile values are text on the page, never markup.
  EXPECT_TRUE(_browser->WaitFor(Shows("body", "<script>window.__injected=2</script>")));
  // innerText holds the tag's characters only if they were put in as text; a parsed img element
  // would add nothing to it.
  EXPECT_TRUE(_browser->WaitFor(Shows("#players", "<img src=x onerror=\"window.__injected=1\">")));
  // Neither the img's onerror nor the script has run, or this would be a number.
  EXPECT_EQ(_browser->Evaluate("typeof window.__injected"), "undefined");
  EXPECT_EQ(_browser->Evaluate("document.querySelectorAll('img').length"), 0);
  // Report sent this secret with each of the requests above.
  EXPECT_EQ(_browser->Evaluate("document.body.innerText.includes('s3cret-value')"), false);

  // A report that arrives while the page is open shows without a reload.
  EXPECT_EQ(_browser->Evaluate("window.__sameDocument = true"), true);
  ASSERT_EQ(
      Report("updatePlayerProgress",
             HttpForm()
                 .Add("playerId", "1")
                 .Add("progress", R"([{"stepName":"L002","stepCount":1,"stepDuration":52,"status":0}])")),
      200);
  EXPECT_TRUE(_browser->WaitFor(Shows("#progress", "L002"), 10)) << _browser->Error();
  // L002 adds the second circle, although its status is 0.
  EXPECT_TRUE(_browser->WaitFor("document.querySelectorAll('#plot-svg circle.level-step').length === 2"));
  EXPECT_EQ(_browser->Evaluate("window.__sameDocument === true"), true);

  // The fault form: a value out of range is refused with a message; a good one is set and shown.
  auto submit = [this](const std::string& endpoint, const std::string& status) {
    // requestSubmit goes through the form's submit event as a click would, while submit() would
    // skip it. The script returns true so the caller can assert that it ran to its end; a missing
    // form would throw before that.
    return _browser->Evaluate(
        "(() => { const f = document.getElementById('fault-form');"
        " f.elements.endpoint.value = " +
        HeadlessBrowser::Json(endpoint).dump() + "; f.elements.httpStatus.value = " +
        HeadlessBrowser::Json(status).dump() + "; f.requestSubmit(); return true; })()");
  };
  // 42 lies below the lowest allowed status, 100.
  ASSERT_TRUE(submit("payment", "42"));
  EXPECT_TRUE(_browser->WaitFor(Shows("#fault-message", "httpStatus must be from 100 to 599")))
      << _browser->Error();
  // Besides the message, the server itself must hold no fault after the refusal.
  EXPECT_TRUE(_server->Faults().empty());
  ASSERT_TRUE(submit("payment", "503"));
  EXPECT_TRUE(_browser->WaitFor(Shows("#fault-message", "Fault set on payment")));
  EXPECT_TRUE(_browser->WaitFor(Shows("#faults", "HTTP 503")));
  // The fault works on real reports too, and the failure it causes then has to show up on the open
  // page.
  EXPECT_EQ(Report("payment", HttpForm().Add("receipt", "r")), 503);
  EXPECT_TRUE(_browser->WaitFor(Shows("#failures", "fault: HTTP 503")));
  // click() returns undefined, so `|| true` turns a click that went through into a true result.
  // Without the button the expression throws.
  ASSERT_TRUE(_browser->Evaluate("document.querySelector('#faults button.clear-fault').click() || true"));
  EXPECT_TRUE(_browser->WaitFor(Shows("#faults", "No fault is set")));
  EXPECT_TRUE(_server->Faults().empty());

  const auto png = _browser->Screenshot(1280);
  ASSERT_TRUE(png) << _browser->Error();
  // The size rules out an empty or nearly blank picture, and the eight bytes below are the
  // signature each PNG file starts with.
  ASSERT_GT(png->size(), 20000u);
  EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const auto file = ArtifactsDir() / "tracker-dashboard.png";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // its path is printed.
  std::ofstream(file, std::ios::binary) << *png;
  std::printf("dashboard screenshot: %s\n", file.c_str());
}

// Runs the shipped game headless with these options after the common ones; its exit status (or -1
// when it had to be killed after two minutes) and its output.
int RunGame(const std::filesystem::path& dir, const TrackerServer& server, std::vector<std::string> options,
            std::string& output) {
  // The caller must have written the key file before. Runs with the same `dir` share the game's
  // data directory, which is how a second run finds what the first one stored.
  const auto keyFile = dir / "key.txt";
  std::vector<std::string> arguments = {CK_CURVEKICK_BINARY,     "--headless",     "--data-dir",
                                        (dir / "game").string(), "--game-id",      "9",
                                        "--secret-key-file",     keyFile.string(), "--tracker",
                                        server.BaseUrl(),        "--tracker-ca",   server.CaFile().string()};
  arguments.insert(arguments.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // argv points into the strings of `arguments`, so that vector must not change from here until
  // the spawn. posix_spawn finds the end of the list by the null pointer.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const auto log = dir / "game.log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in this order in the child: standard output goes to the log first, then
  // standard error joins it. O_TRUNC gives each run a fresh log.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t game = -1;
  const int spawned = posix_spawn(&game, CK_CURVEKICK_BINARY, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number instead of setting a status. In that case there is no
  // child to wait for, and `output` stays as it was.
  if (spawned != 0) return -1;
  int status = 0;
  // 1200 rounds of 100 ms make the two minutes. waitpid gives 0 while the game runs; once it has
  // ended, the call reaps it, fills `status` and ends the loop.
  for (int i = 0; i < 1200 && waitpid(game, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // A game reaped in the loop is no longer a child, so waitpid now gives -1, `status` stays and
  // nothing is killed. Only 0, still running, leads to the kill; a game that ended in between is
  // reaped here.
  if (waitpid(game, &status, WNOHANG) == 0) {
    kill(game, SIGKILL);
    // Waits for the killed process so that it doesn't remain as a zombie, then replaces its status
    // with the mark for a timeout.
    waitpid(game, &status, 0);
    status = -1;
  }
  output = trackerdev::ReadTextFile(log).value_or("");
  // A game ended by a signal counts as -1 too, since only a normal exit has an exit status.
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The shipped game, headless, plays a replay of a won level against the tracker while the page is
// open; a second short run delivers what the first stored at its quit (a quit does not wait for the
// network). The page shows the player, its initialize request, the level's progress step with its
// seconds and a session entry, as they arrive, and never the game's secret key.
TEST_F(DashboardBrowserTest, TheGamePlayingAReplayShowsUpWhileItPlays) {
  // The page is opened before the game starts, so whatever it shows later has come in as a live
  // update. The text for an empty list confirms that starting point.
  ASSERT_TRUE(_browser->Open(_server->DashboardUrl())) << _browser->Error();
  EXPECT_TRUE(_browser->WaitFor(Shows("#players", "No player has registered yet.")));
  const std::string secret = "game-secret-4711";
  std::ofstream(_dir.Path() / "key.txt") << secret << "\n";

  std::string output;
  ASSERT_EQ(RunGame(_dir.Path(), *_server,
                    {"--replay", std::string(CK_SOURCE_DIR) + "/replays/won-level.replay"}, output),
            0)
      << output;
  // The name and the answer's 200 must be in the same timeline row, which shows the request was
  // received and also accepted.
  EXPECT_TRUE(
      _browser->WaitFor("[...document.querySelectorAll('#timelines tr.request')].some(r => "
                        "r.innerText.includes('initialize') && "
                        "r.querySelector('td.answer').innerText.startsWith('200'))"))
      << _browser->Error();
  ASSERT_EQ(RunGame(_dir.Path(), *_server, {"--frames", "120"}, output), 0) << output;

  const auto& store = _server->Store();
  const auto players = store.Players();
  // Two runs but one player: the second run must not register again.
  ASSERT_EQ(players.size(), 1u);
  EXPECT_TRUE(_browser->WaitFor(Shows("#players", players[0].deviceId)));
  // The seconds depend on the replay, so they are taken from the store and then looked for on the
  // page. -1 stands for a step that has not arrived, as 0 seconds would be a valid value.
  std::int64_t levelSeconds = -1;
  for (const auto& total : store.ProgressTotals()) {
    if (total.stepName == "L001" && total.status == 1) levelSeconds = total.seconds;
  }
  ASSERT_GE(levelSeconds, 0) << "the won level's progress step did not arrive";
  // The ?. keeps rows without these cells, such as a heading, from throwing; they simply don't
  // match.
  EXPECT_TRUE(
      _browser->WaitFor("[...document.querySelectorAll('#progress tr')].some(r => "
                        "r.querySelector('.step-name')?.innerText === 'L001' && "
                        "r.querySelector('.step-seconds')?.innerText === '" +
                        std::to_string(levelSeconds) + "')"))
      << _browser->Error();
  const auto sessions = store.SessionEntries();
  ASSERT_FALSE(sessions.empty()) << "no session entry arrived";
  EXPECT_TRUE(_browser->WaitFor(Shows("#sessions", sessions.back().value.key)));
  EXPECT_TRUE(_browser->WaitFor(Shows("#timelines", "Player " + std::to_string(players[0].playerId))));
  EXPECT_EQ(
      _browser->Evaluate("document.body.innerText.includes(" + HeadlessBrowser::Json(secret).dump() + ")"),
      false);
  const auto png = _browser->Screenshot(1280);
  ASSERT_TRUE(png) << _browser->Error();
  std::ofstream(ArtifactsDir() / "tracker-dashboard-game.png", std::ios::binary) << *png;
}

}  // namespace
