/*
 * Runs Chromium as a child process and exchanges null-terminated JSON messages with it over two
 * pipes. Start spawns it, opens a page and attaches to it; the session id it stores addresses
 * later commands to that page, so loading, evaluating and screenshots need a successful Start
 * first. Those commands go through Call, which writes one message and reads until the answer with
 * its id arrives, dropping whatever else comes. Bytes read past one message stay buffered for the
 * next read. The id counter, buffer and error text have no lock, so an object belongs to one
 * thread at a time.
 */
#include "tests/tools/tracker-dev/HeadlessBrowser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

extern char** environ;

namespace ck::test {
namespace {

// The browser reads the protocol's messages from this descriptor and writes its own to the next.
constexpr int kBrowserIn = 3;
constexpr int kBrowserOut = 4;

bool IsExecutable(const std::filesystem::path& path) {
  return !path.empty() && access(path.c_str(), X_OK) == 0 && !std::filesystem::is_directory(path);
}

std::chrono::steady_clock::time_point After(double seconds) {
  return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(seconds));
}

}  // namespace

std::string HeadlessBrowser::FindChromium() {
  // A setting that names no executable gives an empty result, with no fallback to PATH; an empty
  // setting counts as unset.
  if (const char* setting = std::getenv("CK_CHROMIUM"); setting != nullptr && *setting != 0) {
    return IsExecutable(setting) ? setting : std::string();
  }
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  // The name is the outer loop: `chromium` in a late directory wins over `chromium-browser` in an
  // early one.
  for (const char* name : {"chromium", "chromium-browser"}) {
    size_t start = 0;
    while (start <= directories.size()) {
      // The minimum turns npos into the end of the list. With "/a:/b" the ends are 2 and 5; then
      // start becomes 6, past the size of 5, and the loop stops.
      const size_t end = std::min(directories.find(':', start), directories.size());
      const auto candidate = std::filesystem::path(directories.substr(start, end - start)) / name;
      if (IsExecutable(candidate)) return candidate.string();
      start = end + 1;
    }
  }
  return {};
}

HeadlessBrowser::HeadlessBrowser(std::filesystem::path profileDir, std::vector<std::string> extraFlags)
    : _profileDir(std::move(profileDir)), _extraFlags(std::move(extraFlags)) {}

HeadlessBrowser::~HeadlessBrowser() {
  Close();
}

bool HeadlessBrowser::Start() {
  const std::string chromium = FindChromium();
  if (chromium.empty()) {
    _error = "no Chromium: set CK_CHROMIUM or install Debian's chromium (scripts/install-deps)";
    return false;
  }
  std::error_code ignored;
  // Deletes the whole directory, so the caller must keep nothing else in it. A failure here is
  // ignored, while create_directories throws.
  std::filesystem::remove_all(_profileDir, ignored);
  std::filesystem::create_directories(_profileDir / "profile");
  _logFile = _profileDir / "chromium.log";

  std::vector<std::string> arguments = {chromium,
                                        "--headless",
                                        "--disable-gpu",
                                        "--disable-quic",
                                        "--no-first-run",
                                        "--disable-background-networking",
                                        "--disable-component-update",
                                        "--disable-sync",
                                        "--user-data-dir=" + (_profileDir / "profile").string(),
                                        "--remote-debugging-pipe"};
  // The sandbox cannot start as root; anyone else keeps it.
  if (geteuid() == 0) arguments.push_back("--no-sandbox");
  arguments.insert(arguments.end(), _extraFlags.begin(), _extraFlags.end());
  arguments.push_back("about:blank");

  int in[2];
  int out[2];
  // Close-on-exec keeps the parent's ends out of the browser; holding a write end of its own
  // input, it would never see that pipe end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    _error = "no pipe for the browser";
    return false;
  }
  // Above the descriptors the child's are moved to, so that no move overwrites another.
  for (int* end : {&in[0], &in[1], &out[0], &out[1]}) {
    const int moved = fcntl(*end, F_DUPFD_CLOEXEC, 10);
    close(*end);
    *end = moved;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], kBrowserIn);
  posix_spawn_file_actions_adddup2(&actions, out[1], kBrowserOut);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, _logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  // The pointers lead into the strings of `arguments`, which must stay unchanged until posix_spawn
  // returns.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&_pid, chromium.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends must go: with out[1] still open here, reads would never report that the
  // browser has exited.
  close(in[0]);
  close(out[1]);
  // Stored before the check so that Close also releases them after a failed spawn.
  _toBrowser = in[1];
  _fromBrowser = out[0];
  if (spawned != 0) {
    _pid = -1;
    _error = "cannot start " + chromium;
    return false;
  }

  const auto target = Call("Target.createTarget", {{"url", "about:blank"}}, false, 30);
  if (!target || !target->contains("targetId")) {
    _error = "the browser did not open a page (see " + _logFile.string() + ")";
    return false;
  }
  const auto attached =
      Call("Target.attachToTarget", {{"targetId", (*target)["targetId"]}, {"flatten", true}}, false, 15);
  if (!attached || !attached->contains("sessionId")) {
    _error = "cannot attach to the page";
    return false;
  }
  _session = (*attached)["sessionId"];
  return true;
}

bool HeadlessBrowser::Open(const std::string& url, double seconds) {
  if (!Call("Page.navigate", {{"url", url}}, true, seconds)) return false;
  // The address is compared because the previous page may still report `complete`. The URL must be
  // spelled as the browser writes it: a bare host gains a trailing slash and would never match.
  return WaitFor("document.readyState === 'complete' && location.href === " + Json(url).dump(), seconds);
}

std::optional<HeadlessBrowser::Json> HeadlessBrowser::Evaluate(const std::string& expression,
                                                               double seconds) {
  const auto result =
      Call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}},
           true, seconds);
  if (!result || result->contains("exceptionDetails")) {
    _error = result ? (*result)["exceptionDetails"].dump() : "no answer to Runtime.evaluate";
    return std::nullopt;
  }
  const Json& value = (*result)["result"];
  // A result without a value, such as undefined, gives a null Json; an empty optional means
  // failure.
  return value.contains("value") ? value["value"] : Json();
}

// Evaluates at least once, even with zero seconds. A failed evaluation counts as not yet true, so
// the expression may throw while the page is still loading.
bool HeadlessBrowser::WaitFor(const std::string& expression, double seconds) {
  const auto deadline = After(seconds);
  do {
    const auto value = Evaluate("Boolean(" + expression + ")", 5);
    if (value && value->is_boolean() && value->get<bool>()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (Clock::now() < deadline);
  _error = "still false after " + std::to_string(seconds) + " s: " + expression;
  return false;
}

std::optional<std::string> HeadlessBrowser::Screenshot(int width) {
  // The page's height at this width: set the width first, then measure, then fit the height.
  auto metrics = [this, width](int height) {
    return Call("Emulation.setDeviceMetricsOverride",
                {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}}, true,
                15);
  };
  if (!metrics(800)) return std::nullopt;
  const auto height = Evaluate("document.documentElement.scrollHeight");
  if (!height || !height->is_number()) return std::nullopt;
  // Content taller than 8000 pixels is cut off: 12000 gives 8000. The size override stays set
  // afterwards.
  if (!metrics(std::max(200, std::min(height->get<int>(), 8000)))) return std::nullopt;
  const auto shot = Call("Page.captureScreenshot", {{"format", "png"}}, true, 30);
  if (!shot || !shot->contains("data")) return std::nullopt;
  return DecodeBase64((*shot)["data"]);
}

std::optional<HeadlessBrowser::Json> HeadlessBrowser::Call(const std::string& method, Json params,
                                                           bool inPage, double seconds) {
  if (_toBrowser < 0) return std::nullopt;
  const int id = _nextId++;
  Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (inPage) message["sessionId"] = _session;
  std::string text = message.dump();
  // The null byte ends the message; dump() escapes control characters, so none can occur inside.
  text.push_back('\0');
  for (size_t sent = 0; sent < text.size();) {
    const ssize_t wrote = write(_toBrowser, text.data() + sent, text.size() - sent);
    if (wrote <= 0) {
      _error = "the browser stopped reading";
      return std::nullopt;
    }
    sent += static_cast<size_t>(wrote);
  }
  const auto deadline = After(seconds);
  Json answer;
  while (ReadMessage(answer, deadline)) {
    // A late answer to a call that timed out has an older id and is dropped here too.
    if (!answer.contains("id") || answer["id"] != id) continue;  // events and other answers
    if (answer.contains("error")) {
      _error = method + ": " + answer["error"].dump();
      return std::nullopt;
    }
    return answer["result"];
  }
  _error = method + ": no answer in " + std::to_string(seconds) + " s";
  return std::nullopt;
}

// False means that the deadline passed, the pipe ended or the message was not JSON; Call treats
// these alike.
bool HeadlessBrowser::ReadMessage(Json& message, Clock::time_point deadline) {
  for (;;) {
    // Buffered messages come first: one read may bring several, and a poll would wait for new
    // bytes instead.
    const size_t end = _pending.find('\0');
    if (end != std::string::npos) {
      message = Json::parse(_pending.substr(0, end), nullptr, false);
      _pending.erase(0, end + 1);
      return !message.is_discarded();
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd watched{_fromBrowser, POLLIN, 0};
    // A timeout and an interrupting signal both loop back, where the time left decides.
    if (poll(&watched, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[65536];
    const ssize_t got = read(_fromBrowser, buffer, sizeof(buffer));
    if (got <= 0) return false;
    _pending.append(buffer, static_cast<size_t>(got));
  }
}

void HeadlessBrowser::Close() {
  if (_pid > 0) {
    Call("Browser.close", Json::object(), false, 5);
    // 100 waits of 50 ms give the browser about 5 s to exit by itself before it is killed.
    for (int i = 0; i < 100; ++i) {
      if (waitpid(_pid, nullptr, WNOHANG) == _pid) {
        _pid = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (_pid > 0) {
      kill(_pid, SIGKILL);
      waitpid(_pid, nullptr, 0);
      _pid = -1;
    }
  }
  if (_toBrowser >= 0) close(_toBrowser);
  if (_fromBrowser >= 0) close(_fromBrowser);
  // With -1, Call refuses at once and a second Close does nothing.
  _toBrowser = _fromBrowser = -1;
}

std::optional<std::string> DecodeBase64(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string decoded;
  unsigned bits = 0;
  int count = 0;
  // Each character adds 6 bits, and a byte leaves once 8 are there. For "TWE=", after T (19) and W
  // (22) bits is 1238 and count 12, so 1238 >> 4 gives 77, 'M'; E (4) then gives 97, 'a'. The 2
  // bits left over are dropped.
  for (char c : text) {
    if (c == '=') break;
    const int v = value(c);
    // A line break counts as a bad character too.
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      decoded += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return decoded;
}

}  // namespace ck::test
