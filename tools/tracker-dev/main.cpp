// tracker-dev: the local tracker server for development (see TrackerServer.h for what it serves).
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/log/Log.h"
#include "tools/tracker-dev/TrackerServer.h"

namespace {

// Turns the command line into server options, starts the local server and keeps the process alive
// until it should end. Parsing finishes before anything starts, so a bad option exits with 2 and
// no server is created; a server that fails to start exits with 1. Faults given as options are
// collected during parsing and handed over once the server has started. After that the main thread
// only polls a stop flag, shared with the signal handler, and the server's own running state, then
// stops the server.
constexpr int kDefaultPort = 8443;

// Written by the signal handler and polled by main's wait loop; atomic so that the handler's store
// is seen there.
std::atomic<bool> gStopRequested{false};

// Does nothing but set the flag, since very little may be called from a signal handler; the actual
// shutdown happens in main.
void RequestStop(int) {
  gStopRequested = true;
}

void PrintHelp() {
  // The text is a printf format whose one conversion takes the default port, so a literal percent
  // sign added to it must be doubled.
  std::printf(
      "Usage: tracker-dev [options]\n"
      "\n"
      "A local tracker server on 127.0.0.1 for the GM client, over HTTPS with a CA of its own.\n"
      "\n"
      "Options:\n"
      "  --port N               port to listen on (default %d; 0 picks a free one)\n"
      "  --data-dir DIR         where the database and the certificates live (default ./tracker-data);\n"
      "                         give the game DIR/ca.pem as its CA file\n"
      "  --http                 plain HTTP instead of HTTPS\n"
      "  --game-settings JSON   the \"gameSettings\" text of the initialize answer\n"
      "  --settings JSON        the \"settings\" text (remote settings) of the initialize answer\n"
      "  --initialize-extras JSON  members added to every initialize answer\n"
      "  --fault ENDPOINT=JSON  set a fault from the start (as POST /dev/faults/ENDPOINT would);\n"
      "                         may be given more than once\n"
      "  --certificate-flaw unknown-ca|expired|wrong-host\n"
      "                         serve a certificate a client must refuse; the CA file printed is the\n"
      "                         one to trust for meeting exactly that flaw\n"
      "  --help                 this text\n"
      "\n"
      "While running: the dashboard at / shows every request as it arrives and sets faults;\n"
      "GET /dev/requests lists the requests received; POST /dev/faults/ENDPOINT with\n"
      "{\"httpStatus\":500,\"body\":\"...\",\"contentType\":\"text/html\",\"serverReturnCode\":1,\n"
      "\"delaySeconds\":3,\"dropConnection\":true,\"resetConnection\":true,\"cutBodyAfter\":10,\n"
      "\"stallSeconds\":30,\"count\":1} injects a fault; DELETE /dev/faults clears them.\n"
      "The attribution service answers under /attribution (conversion-data, events).\n",
      kDefaultPort);
}

// Accepts only a whole decimal number and leaves `port` untouched on failure. "8443" passes; "80a"
// stops early at the "a", "" and "+80" do not parse, "99999999999" overflows int, and "-1" parses
// but falls outside the range.
bool ParsePort(std::string_view text, int& port) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 65535) return false;
  port = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  trackerdev::TrackerOptions options;
  options.port = kDefaultPort;
  options.dataDir = "tracker-data";
  options.logRequests = true;
  // Kept in command-line order until the server exists to take them.
  std::vector<std::pair<std::string, trackerdev::EndpointFault>> faults;

  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // An option that lacks its value matches no branch below and ends in the "unknown or
    // incomplete" error. The next argument is taken as the value even when it starts with dashes.
    const bool hasValue = i + 1 < argc;
    if (argument == "--help" || argument == "-h") {
      PrintHelp();
      return 0;
    } else if (argument == "--http") {
      options.https = false;
    } else if (argument == "--port" && hasValue) {
      if (!ParsePort(argv[++i], options.port)) {
        std::fprintf(stderr, "tracker-dev: --port takes a number from 0 to 65535\n");
        return 2;
      }
    } else if (argument == "--data-dir" && hasValue) {
      options.dataDir = argv[++i];
    } else if (argument == "--game-settings" && hasValue) {
      options.gameSettings = argv[++i];
    } else if (argument == "--settings" && hasValue) {
      options.settings = argv[++i];
    } else if (argument == "--initialize-extras" && hasValue) {
      options.initializeExtras = argv[++i];
    } else if (argument == "--fault" && hasValue) {
      const std::string text = argv[++i];
      // Splits at the first "=", so the JSON may contain more of them: `a={"body":"x=y"}` gives
      // the name `a` and the rest as JSON.
      const size_t equals = text.find('=');
      // This message stands when there is no "=" at all, because both branches below are then
      // skipped and `fault` stays empty.
      std::string error = "expected ENDPOINT=JSON";
      std::optional<trackerdev::EndpointFault> fault;
      if (equals != std::string::npos &&
          !trackerdev::TrackerServer::IsKnownEndpoint(text.substr(0, equals))) {
        error = "no endpoint is named '" + text.substr(0, equals) + "'";
      } else if (equals != std::string::npos) {
        fault = trackerdev::FaultFromJson(text.substr(equals + 1), error);
      }
      if (!fault) {
        std::fprintf(stderr, "tracker-dev: --fault %s: %s\n", text.c_str(), error.c_str());
        return 2;
      }
      faults.emplace_back(text.substr(0, equals), *fault);
    } else if (argument == "--certificate-flaw" && hasValue) {
      const std::string_view flaw = argv[++i];
      if (flaw == "unknown-ca") {
        options.certificateFlaw = trackerdev::CertificateFlaw::UnknownAuthority;
      } else if (flaw == "expired") {
        options.certificateFlaw = trackerdev::CertificateFlaw::Expired;
      } else if (flaw == "wrong-host") {
        options.certificateFlaw = trackerdev::CertificateFlaw::WrongHostName;
      } else {
        std::fprintf(stderr, "tracker-dev: --certificate-flaw takes unknown-ca, expired or wrong-host\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "tracker-dev: unknown or incomplete option '%s' (see --help)\n", argv[i]);
      return 2;
    }
  }

  // Every connection holds a descriptor: allow as many as the system lets this process have, so a
  // flood of idle sockets meets the connection guard rather than the descriptor limit.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    // The result is ignored: if raising the soft limit fails, the server runs with the old one.
    setrlimit(RLIMIT_NOFILE, &files);
  }

  trackerdev::TrackerServer server(options);
  if (!server.Start()) return 1;
  for (const auto& [endpoint, fault] : faults) server.SetFault(endpoint, fault);
  std::printf("tracker-dev: serving %s\n", server.BaseUrl().c_str());
  std::printf("tracker-dev: attribution service at %s\n", server.AttributionUrl().c_str());
  if (!server.CaFile().empty()) std::printf("tracker-dev: CA file %s\n", server.CaFile().c_str());
  std::printf("tracker-dev: dashboard at %s\n", server.DashboardUrl().c_str());
  // Output to a pipe or file is buffered in full, so without the flush a script waiting for these
  // addresses could see nothing while the loop below runs.
  std::fflush(stdout);

  signal(SIGINT, RequestStop);
  signal(SIGTERM, RequestStop);
  // Also ends when the server stops running by itself. A signal is noticed at the next check,
  // normally within about 100 ms, and either way the exit status is 0.
  while (!gStopRequested && server.IsRunning()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  server.Stop();
  return 0;
}
