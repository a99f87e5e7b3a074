// The local tracker: the tracker protocol's endpoints and an attribution service on loopback, over
// HTTPS (a CA of its own) or plain HTTP, for development and for tests running it in process.
//
// Only 127.0.0.1 is ever bound. Every tracker endpoint accepts a URL-encoded form POST under
// /tracker/<endpoint>, records it with the reports it carries (see TrackerStore), and answers a JSON
// object: `initialize` registers the device and returns its player id, the game settings, the remote
// settings and the server time; every other endpoint answers {"ServerReturnCode":0}. A form whose
// report cannot be read is still answered as usual; the request is kept with the reason, which the
// listing and the dashboard show.
//
// The attribution service, under /attribution:
//   POST conversion-data  form app_id, device_id; header X-Dev-Key. Answers the install's conversion
//                         data as a JSON object: organic by default ("is_first_launch" true on a
//                         device's first ask only), or what was set for the device.
//   POST events           a JSON in-app event; {"status":"ok"}, or 400 for a body that is not one.
//
// A fault set on an endpoint (tracker endpoint names, "attribution/conversion-data",
// "attribution/events") changes its next answers: status, body, content type, return code, a delay,
// a connection dropped or reset without an answer, a body cut or stalled after the headers.
//
// Bodies: a body whose framing cannot be trusted (a Content-Length that is duplicated or not a plain
// number, a body shorter than its Content-Length, a malformed chunk) is answered 400 and not stored;
// one over the size limit is answered 413, chunked or not. Slow and idle connections are bounded by
// a ConnectionGuard.
//
// Besides the protocol, for people and tests on the same machine (a request naming another host is
// refused, so that a web page cannot reach these through a name it controls):
//   GET    /                              the dashboard (see Dashboard.h)
//   GET    /dev/dashboard.json            its live data
//   GET    /dev/requests[?endpoint=NAME]  the recorded requests as JSON, secrets masked
//   GET    /dev/reports                   the players and the reports read from the requests
//   DELETE /dev/requests                  forgets them (and their reports)
//   GET    /dev/faults                    the faults set
//   POST   /dev/faults/NAME               sets a fault from a JSON object (see EndpointFault.h);
//                                         400 with a message for values out of range
//   DELETE /dev/faults[/NAME]             clears every fault, or one
//   POST   /dev/attribution/conversion-data/DEVICE  sets the conversion data (a JSON object) of a device
#pragma once

#include <condition_variable>
#include <cstdint>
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
#include "tools/tracker-dev/ConnectionGuard.h"
#include "tools/tracker-dev/EndpointFault.h"
#include "tools/tracker-dev/TrackerStore.h"

namespace httplib {
class Server;
struct Request;
struct Response;
class ContentReader;
}  // namespace httplib

namespace trackerdev {

class Dashboard;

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
  // Serve a new certificate with this flaw instead (tracker-dev --certificate-flaw); the CA a client
  // should trust to meet exactly this flaw is written to the data directory as flawed-ca.pem and is
  // CaFile().
  std::optional<CertificateFlaw> certificateFlaw;
  size_t maxBodyBytes = 64u << 20;  // a larger request body is answered 413
  double readTimeoutSeconds = 5;    // one read of a request (a body that stops short fails after it)
  ConnectionLimits connections;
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
  // "https://127.0.0.1:PORT/attribution" (or http://).
  std::string AttributionUrl() const;
  // "https://127.0.0.1:PORT/" (or http://).
  std::string DashboardUrl() const;
  // The CA file a client must trust (data dir/ca.pem); empty for plain HTTP or a given credential.
  std::filesystem::path CaFile() const;

  void SetFault(const std::string& endpoint, EndpointFault fault);
  void ClearFault(const std::string& endpoint);
  void ClearFaults();
  std::map<std::string, EndpointFault> Faults() const;

  std::vector<ReceivedRequest> Requests(std::string_view endpoint = {}) const;
  void ClearRequests();
  // The listing served at /dev/requests.
  std::string RequestsJson(std::string_view endpoint = {}) const;
  // The players and every stored report, as served at /dev/reports.
  std::string ReportsJson() const;
  // The players and the reports read from the requests.
  const TrackerStore& Store() const { return _store; }

  // Sets what conversion-data asks of the device are answered; false when the text is not a JSON object.
  bool SetConversionData(const std::string& deviceId, const std::string& jsonObjectText);

  // Connections closed for going too long without a request, or for a client's surplus of idle ones.
  std::uint64_t ClosedConnectionCount() const;

  // The endpoints of the tracker protocol, by name.
  static const std::vector<std::string>& Endpoints();
  // The attribution service's endpoints, by the names their faults are set under.
  static const std::vector<std::string>& AttributionEndpoints();
  // One of the two lists' names (what a fault can be set on).
  static bool IsKnownEndpoint(std::string_view endpoint);

 private:
  struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    bool failed = false;
  };

  bool PrepareCredential(TlsCredential& credential);
  bool PrepareFlawedCredential(CertificateFlaw flaw, TlsCredential& credential);
  void Route();
  void RouteDevelopment();
  void ServePost(const std::string& endpoint, const httplib::Request& request, httplib::Response& response,
                 const httplib::ContentReader& readContent);
  Answer TrackerAnswer(const std::string& endpoint, ReceivedRequest& received);
  Answer AttributionAnswer(const std::string& endpoint, const httplib::Request& request,
                           ReceivedRequest& received);
  std::string InitializeAnswer(const ReceivedRequest& received, std::optional<int> returnCode, bool& failed);
  void Respond(const httplib::Request& request, httplib::Response& response, const ReceivedRequest& received,
               Answer answer, const std::optional<EndpointFault>& fault);
  std::optional<EndpointFault> TakeFault(const std::string& endpoint);
  // Waits the delay unless the server stops first; true when it is still running.
  bool Delay(double seconds);

  TrackerOptions _options;
  TrackerStore _store;
  std::unique_ptr<httplib::Server> _server;
  std::unique_ptr<ConnectionGuard> _guard;
  std::unique_ptr<Dashboard> _dashboard;
  std::thread _thread;
  int _port = 0;

  mutable std::mutex _mutex;  // guards the faults and the stop flag
  std::condition_variable _stopped;
  bool _stopping = false;
  std::map<std::string, EndpointFault, std::less<>> _faults;
  std::uint64_t _faultVersion = 0;
};

}  // namespace trackerdev
