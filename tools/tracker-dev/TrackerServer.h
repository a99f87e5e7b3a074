// The local tracker: the tracker protocol's endpoints on loopback, over HTTPS (a CA of its own) or
// plain HTTP, for development and for tests running it in process.
//
// Only 127.0.0.1 is ever bound. Every endpoint accepts a URL-encoded form POST under /tracker/<endpoint>,
// records it, and answers a JSON object: `initialize` registers the device and returns its player id, the
// game settings, the remote settings and the server time; every other endpoint answers
// {"ServerReturnCode":0}. A fault set on an endpoint changes its next answers (status, body, return code,
// delay, or a connection dropped without an answer).
//
// Besides the protocol, for people and tests on the same machine:
//   GET    /dev/requests[?endpoint=NAME]  the recorded requests as JSON
//   DELETE /dev/requests                  forgets them
//   POST   /dev/faults/NAME               sets a fault from a JSON object (see EndpointFault)
//   DELETE /dev/faults                    clears every fault
#pragma once

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/tracker-dev/Certificates.h"
#include "tools/tracker-dev/TrackerStore.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace trackerdev {

// Progress tracking and live tuning on, the other switches off.
extern const char* const kDefaultGameSettings;
// The remote settings' documented defaults.
extern const char* const kDefaultSettings;

struct TrackerOptions {
  std::filesystem::path dataDir;  // the SQLite file and, for HTTPS, ca.pem, server.pem, server-key.pem
  int port = 0;                   // 0: any free port (see TrackerServer::Port)
  bool https = true;
  std::string gameSettings = kDefaultGameSettings;  // JSON text sent as "gameSettings"
  std::string settings = kDefaultSettings;          // JSON text sent as "settings"
  // A JSON object whose members are added to every initialize answer ("abTestId", "qualitySetting", ...).
  std::string initializeExtras = "{}";
  bool logRequests = false;  // an Info line per request: method, path, status (never the form)
  // Serve this certificate instead of the data directory's (tests of broken certificates).
  std::optional<TlsCredential> serverCredential;
};

struct EndpointFault {
  std::optional<int> httpStatus;        // instead of 200
  std::optional<std::string> body;      // instead of the whole JSON answer
  std::optional<int> serverReturnCode;  // instead of 0 in the JSON answer
  double delaySeconds = 0;              // before answering (or dropping)
  bool dropConnection = false;          // close the connection without an answer
  int count = -1;                       // how many requests it applies to; -1 until cleared
};

class TrackerServer {
 public:
  explicit TrackerServer(TrackerOptions options);
  ~TrackerServer();
  TrackerServer(const TrackerServer&) = delete;
  TrackerServer& operator=(const TrackerServer&) = delete;

  // Opens the store, prepares TLS, binds 127.0.0.1 and serves on a thread of its own.
  // False and an Error line when any of it fails.
  bool Start();
  // Ends delayed answers at once and joins the server thread.
  void Stop();
  bool IsRunning() const;

  int Port() const { return _port; }
  // "https://127.0.0.1:PORT/tracker" (or http://).
  std::string BaseUrl() const;
  // The CA file a client must trust (data dir/ca.pem); empty for plain HTTP or a given credential.
  std::filesystem::path CaFile() const;

  void SetFault(const std::string& endpoint, EndpointFault fault);
  void ClearFaults();

  std::vector<ReceivedRequest> Requests(std::string_view endpoint = {}) const;
  void ClearRequests();
  // The listing served at /dev/requests.
  std::string RequestsJson(std::string_view endpoint = {}) const;

  // The endpoints of the tracker protocol, by name.
  static const std::vector<std::string>& Endpoints();

 private:
  bool PrepareCredential(TlsCredential& credential);
  void Route();
  void HandleEndpoint(const std::string& endpoint, const httplib::Request& request, std::string body,
                      httplib::Response& response);
  std::string Answer(const std::string& endpoint, const ReceivedRequest& received,
                     std::optional<int> returnCode);
  std::optional<EndpointFault> TakeFault(const std::string& endpoint);
  // Waits the delay unless the server stops first; true when it is still running.
  bool Delay(double seconds);

  TrackerOptions _options;
  TrackerStore _store;
  std::unique_ptr<httplib::Server> _server;
  std::thread _thread;
  int _port = 0;

  mutable std::mutex _mutex;  // guards the faults and the stop flag
  std::condition_variable _stopped;
  bool _stopping = false;
  std::map<std::string, EndpointFault, std::less<>> _faults;
};

}  // namespace trackerdev
