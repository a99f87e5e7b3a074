// Debian's Chromium, headless, driven over the DevTools protocol on a pipe (no port, no WebSocket):
// open a page, evaluate script in it, wait for what it shows, take a screenshot.
//
// Chromium is the CK_CHROMIUM setting (an environment variable naming the program), else `chromium`
// or `chromium-browser` on PATH (scripts/install-deps installs Debian's). Each browser gets a new,
// empty profile directory; its own output goes to chromium.log there.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace ck::test {

class HeadlessBrowser {
 public:
  using Json = nlohmann::json;

  // The program to run, or empty when there is none.
  static std::string FindChromium();

  // `extraFlags` follow the fixed ones (headless, no GPU, no QUIC, no first-run, no background
  // networking, component update or sync, the new profile, and no sandbox when running as root).
  HeadlessBrowser(std::filesystem::path profileDir, std::vector<std::string> extraFlags = {});
  ~HeadlessBrowser();
  HeadlessBrowser(const HeadlessBrowser&) = delete;
  HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

  // Starts the browser and opens a blank page. False, with the reason in Error(), on failure.
  bool Start();
  // Loads the URL in the page and waits until the document is complete.
  bool Open(const std::string& url, double seconds = 30);
  // The value of a script expression in the page (promises awaited), or nothing on an error.
  std::optional<Json> Evaluate(const std::string& expression, double seconds = 15);
  // Evaluates `expression` until it is true; false when `seconds` pass first.
  bool WaitFor(const std::string& expression, double seconds = 10);
  // A PNG of the whole page at this width.
  std::optional<std::string> Screenshot(int width);

  const std::string& Error() const { return _error; }
  const std::filesystem::path& LogFile() const { return _logFile; }

 private:
  using Clock = std::chrono::steady_clock;

  std::optional<Json> Call(const std::string& method, Json params, bool inPage, double seconds);
  bool ReadMessage(Json& message, Clock::time_point deadline);
  void Close();

  std::filesystem::path _profileDir;
  std::filesystem::path _logFile;
  std::vector<std::string> _extraFlags;
  pid_t _pid = -1;
  int _toBrowser = -1;
  int _fromBrowser = -1;
  std::string _pending;
  int _nextId = 1;
  std::string _session;
  std::string _error;
};

// Decodes standard base64 (the screenshot's encoding); nothing on a bad character.
std::optional<std::string> DecodeBase64(const std::string& text);

}  // namespace ck::test
