#include "tools/tracker-dev/TrackerServer.h"

#include <fcntl.h>
#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/log/Log.h"
#include "tools/tracker-dev/Dashboard.h"
#include "tools/tracker-dev/RequestReader.h"

namespace trackerdev {

const char* const kDefaultGameSettings =
    R"({"minClientVersion":0,"appStoreId":"","trackProgress":true,"pushEnabled":false,)"
    R"("liveTuneEnabled":true,"subscriptionEnabled":false,"leaderboardEnabled":false,)"
    R"("legacyMarketingEnabled":false})";

const char* const kDefaultSettings =
    R"({"idfaAuthenticationOnInitialize":true,"idfaAuthorizationEnabled":true,)"
    R"("idfaAuthorizationWithCustomUi":false,"idfaAuthorizationInitialThreshold":1,)"
    R"("idfaAuthorizationInterval":3})";

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kLoopback = "127.0.0.1";
constexpr int kStartWaitSteps = 500;  // 5 s in steps of 10 ms
constexpr long kCertificateRenewMarginSeconds = 7L * 24 * 3600;
// A chunked body over the limit is read on (and thrown away) up to this much more, so that the
// client is still reading when the 413 goes out instead of meeting a reset connection.
constexpr size_t kMaxDrainBytes = 256u << 20;

constexpr const char* kConversionData = "attribution/conversion-data";
constexpr const char* kEvents = "attribution/events";

std::int64_t NowUnixMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string DumpJson(const Json& value, int indent = -1) {
  // Bytes that are not UTF-8 become U+FFFD in the listing instead of failing it.
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// "YYYY-MM-DD HH:MM:SS.mmm" in UTC.
std::string UtcText(std::int64_t unixMs) {
  const std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d.%03d", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(unixMs % 1000));
  return text;
}

bool IsFormBody(const httplib::Request& request) {
  const std::string type = request.get_header_value("Content-Type");
  return type.rfind("application/x-www-form-urlencoded", 0) == 0;
}

bool IsAttributionEndpoint(std::string_view endpoint) {
  return endpoint == kConversionData || endpoint == kEvents;
}

// The headers the client sent (the library adds the connection's addresses among them).
NamedValues ClientHeaders(const httplib::Request& request) {
  NamedValues headers;
  for (const auto& [name, value] : request.headers) {
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
      continue;
    headers.emplace_back(name, value);
  }
  return headers;
}

// A request for the pages and the development endpoints must name this machine: a web page that
// points a name of its own at 127.0.0.1 cannot read or change them through the developer's browser.
bool NamesLoopback(const httplib::Request& request) {
  std::string host = request.get_header_value("Host");
  if (host.empty()) return true;  // HTTP/1.0 clients may leave it out; the socket is loopback anyway
  if (host.front() == '[') {
    host = host.substr(0, host.find(']') + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  return host == "127.0.0.1" || strcasecmp(host.c_str(), "localhost") == 0 || host == "[::1]";
}

bool IsDevelopmentPath(const std::string& path) {
  return path == "/" || path.rfind("/dev/", 0) == 0 || path.rfind("/dashboard.", 0) == 0;
}

// The socket under the request's connection: TLS knows it; for plain HTTP it is the one socket of
// this process whose peer is the request's.
int ConnectionSocket(const httplib::Request& request) {
  if (request.ssl != nullptr) return SSL_get_fd(request.ssl);
  for (const ServerSocket& socket : AcceptedSockets(request.local_port)) {
    if (socket.peerPort == request.remote_port && socket.peerAddress == request.remote_addr) return socket.fd;
  }
  return -1;
}

// Only SO_REUSEADDR: with the library's default SO_REUSEPORT a second server on the same port would
// bind too and silently take half of the connections.
void ExclusivePortOptions(int socket) {
  int yes = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

// Closes the connection under the server's feet: the descriptor is swapped for /dev/null, so the
// client sees the connection end without an answer while the server writes its reply into nothing.
// With `reset`, the close sends a TCP reset instead of an orderly end.
bool DropConnection(const httplib::Request& request, bool reset) {
  const int socket = ConnectionSocket(request);
  if (socket >= 0 && reset) {
    linger abort{1, 0};
    setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
  }
  const int sink = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  bool dropped = socket >= 0 && sink >= 0 && ::dup2(sink, socket) >= 0;
  if (sink >= 0) ::close(sink);
  if (!dropped) platform::Log::Error("tracker-dev: could not drop the connection");
  return dropped;
}

// A peer that goes away while an answer is being written must not end the process.
void IgnoreBrokenPipes() {
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    signal(SIGPIPE, SIG_IGN);
  }
}

std::optional<Json> ParseJsonObject(const std::string& text) {
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

void SetJson(httplib::Response& response, int status, const Json& body) {
  response.status = status;
  response.set_content(DumpJson(body), "application/json");
}

// A refused request: the answer says why, and the connection ends with it, since the rest of what
// the client sent can no longer be told apart from a next request.
void Refuse(httplib::Response& response, int status, const std::string& message) {
  response.status = status;
  response.set_header("Connection", "close");
  auto body = std::make_shared<const std::string>(DumpJson(Json{{"error", message}}));
  // The library keeps a connection open unless its request asked otherwise; an answer whose body
  // provider reports a failure once the whole body is written ends it.
  response.set_content_provider(body->size(), "application/json",
                                [body](size_t offset, size_t, httplib::DataSink& sink) {
                                  sink.write(body->data() + offset, body->size() - offset);
                                  return false;
                                });
}

struct SslFree {
  void operator()(X509* p) const { X509_free(p); }
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
};

bool UseCredential(SSL_CTX& context, const TlsCredential& credential) {
  std::unique_ptr<BIO, SslFree> certificateBio(
      BIO_new_mem_buf(credential.certificatePem.data(), static_cast<int>(credential.certificatePem.size())));
  std::unique_ptr<BIO, SslFree> keyBio(
      BIO_new_mem_buf(credential.privateKeyPem.data(), static_cast<int>(credential.privateKeyPem.size())));
  if (!certificateBio || !keyBio) return false;
  std::unique_ptr<X509, SslFree> certificate(
      PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr));
  std::unique_ptr<EVP_PKEY, SslFree> key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
  return certificate && key && SSL_CTX_use_certificate(&context, certificate.get()) == 1 &&
         SSL_CTX_use_PrivateKey(&context, key.get()) == 1 && SSL_CTX_check_private_key(&context) == 1;
}

// The organic answer of the attribution service.
Json OrganicConversionData(const AttributionDevice& device) {
  return Json{{"af_status", "Organic"},
              {"af_message", "organic install"},
              {"is_first_launch", device.asks == 0},
              {"install_time", UtcText(device.firstAskedMs)},
              {"iscache", false},
              {"media_source", nullptr},
              {"campaign", nullptr}};
}

}  // namespace

TrackerServer::TrackerServer(TrackerOptions options) : _options(std::move(options)) {}

TrackerServer::~TrackerServer() {
  Stop();
}

const std::vector<std::string>& TrackerServer::Endpoints() {
  static const std::vector<std::string> endpoints = {
      "initialize",
      "updatePlayerProgress",
      "updateSession",
      "updateSessionData",
      "updateSessionDataSuccess",
      "payment",
      "updatePlayerAppsFlyerAttributes",
      "updatePlayerPushAttributes",
      "updatePlayerAbTestAttributes",
      "updatePlayerAdvertiserId",
      "performance",
  };
  return endpoints;
}

bool TrackerServer::IsKnownEndpoint(std::string_view endpoint) {
  const auto& known = Endpoints();
  return IsAttributionEndpoint(endpoint) || std::find(known.begin(), known.end(), endpoint) != known.end();
}

const std::vector<std::string>& TrackerServer::AttributionEndpoints() {
  static const std::vector<std::string> endpoints = {kConversionData, kEvents};
  return endpoints;
}

bool TrackerServer::Start() {
  if (_server) return true;
  std::error_code error;
  const bool created =
      !_options.dataDir.empty() && std::filesystem::create_directories(_options.dataDir, error);
  if (_options.dataDir.empty() || error) {
    platform::Log::Error("tracker-dev: cannot use the data directory '" + _options.dataDir.string() + "'");
    return false;
  }
  for (const auto* text : {&_options.gameSettings, &_options.settings, &_options.initializeExtras}) {
    if (!ParseJsonObject(*text)) {
      platform::Log::Error("tracker-dev: not a JSON object: " + *text);
      return false;
    }
  }
  // What clients post (secret keys included) and the server's private key live here: a directory
  // made here is the owner's alone. One given that already exists is left as it is.
  if (created) std::filesystem::permissions(_options.dataDir, std::filesystem::perms::owner_all, error);
  const std::filesystem::path database = _options.dataDir / "tracker.db";
  if (!_store.Open(database)) return false;
  std::filesystem::permissions(
      database, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);

  if (_options.https) {
    TlsCredential credential;
    if (_options.serverCredential) {
      credential = *_options.serverCredential;
    } else if (_options.certificateFlaw) {
      if (!PrepareFlawedCredential(*_options.certificateFlaw, credential)) return false;
    } else if (!PrepareCredential(credential)) {
      return false;
    }
    _server = std::make_unique<httplib::SSLServer>(
        [credential](SSL_CTX& context) { return UseCredential(context, credential); });
  } else {
    _server = std::make_unique<httplib::Server>();
  }
  if (!_server->is_valid()) {
    platform::Log::Error("tracker-dev: the server could not be set up (certificate or key unusable)");
    _server.reset();
    return false;
  }
  IgnoreBrokenPipes();
  _server->set_socket_options(&ExclusivePortOptions);
  _server->set_payload_max_length(_options.maxBodyBytes);
  // An answer's head and body are written apart: without this, the body waits for the client's
  // delayed acknowledgement of the head (tens of milliseconds on every kept-alive request).
  _server->set_tcp_nodelay(true);
  const auto readTimeout = std::chrono::duration<double>(_options.readTimeoutSeconds);
  _server->set_read_timeout(std::chrono::duration_cast<std::chrono::microseconds>(readTimeout));
  // The guard closes idle connections on its own clock; the library's keep-alive wait only has to
  // outlast it.
  _server->set_keep_alive_timeout(static_cast<time_t>(_options.connections.headSeconds) + 1);
  _server->set_keep_alive_max_count(100);
  const size_t maxWorkers = _options.connections.maxWorkers;
  _server->new_task_queue = [maxWorkers] { return ConnectionGuard::NewWorkerPool(maxWorkers); };
  _dashboard = std::make_unique<Dashboard>(_store);
  Route();

  _port = _options.port == 0 ? _server->bind_to_any_port(kLoopback)
                             : (_server->bind_to_port(kLoopback, _options.port) ? _options.port : -1);
  if (_port <= 0) {
    platform::Log::Error("tracker-dev: cannot bind " + std::string(kLoopback) + ":" +
                         std::to_string(_options.port));
    _server.reset();
    _port = 0;
    return false;
  }
  {
    std::lock_guard lock(_mutex);
    _stopping = false;
  }
  RaiseListenBacklog(_port);
  _guard = std::make_unique<ConnectionGuard>(_port, _options.connections, _options.logRequests);
  _guard->Start();
  _thread = std::thread([this] { _server->listen_after_bind(); });
  // Stop() only reaches a server that is already listening.
  for (int step = 0; step < kStartWaitSteps && !_server->is_running(); ++step) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!_server->is_running()) {
    platform::Log::Error("tracker-dev: the server did not start listening");
    Stop();
    return false;
  }
  return true;
}

void TrackerServer::Stop() {
  if (!_server) return;
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _stopped.notify_all();
  if (_guard) _guard->Stop();
  _server->stop();
  // Workers idling on kept-alive connections would otherwise wait out the keep-alive time.
  for (const ServerSocket& socket : AcceptedSockets(_port)) ::shutdown(socket.fd, SHUT_RDWR);
  if (_thread.joinable()) _thread.join();
  _server.reset();
  _guard.reset();
  _port = 0;
}

bool TrackerServer::IsRunning() const {
  return _server && _server->is_running();
}

std::string TrackerServer::BaseUrl() const {
  return DashboardUrl() + "tracker";
}

std::string TrackerServer::AttributionUrl() const {
  return DashboardUrl() + "attribution";
}

std::string TrackerServer::DashboardUrl() const {
  return std::string(_options.https ? "https://" : "http://") + kLoopback + ":" + std::to_string(_port) + "/";
}

std::filesystem::path TrackerServer::CaFile() const {
  if (!_options.https || _options.serverCredential) return {};
  return _options.dataDir / (_options.certificateFlaw ? "flawed-ca.pem" : "ca.pem");
}

std::uint64_t TrackerServer::ClosedConnectionCount() const {
  return _guard ? _guard->ClosedCount() : 0;
}

// Reuses the data directory's certificate while it is good for another week; otherwise makes a new
// CA and server certificate. The CA's key is never written: nothing but this one certificate is
// ever signed with it, so a stolen data directory cannot mint certificates that clients trust.
bool TrackerServer::PrepareCredential(TlsCredential& credential) {
  const auto caPath = _options.dataDir / "ca.pem";
  const auto certificatePath = _options.dataDir / "server.pem";
  const auto keyPath = _options.dataDir / "server-key.pem";
  auto caPem = ReadTextFile(caPath);
  auto certificatePem = ReadTextFile(certificatePath);
  auto keyPem = ReadTextFile(keyPath);
  if (caPem && certificatePem && keyPem) {
    TlsCredential stored{*certificatePem, *keyPem};
    if (Certificates::IsUsable(stored, kCertificateRenewMarginSeconds) &&
        Certificates::IsIssuedBy(stored, *caPem)) {
      credential = std::move(stored);
      return true;
    }
  }
  auto authority = Certificates::MakeAuthority("Curve Kick tracker-dev CA");
  if (!authority) return false;
  auto server = Certificates::MakeServer(*authority, Certificates::LoopbackServerSpec());
  if (!server) return false;
  if (!WriteTextFile(keyPath, server->privateKeyPem, true) ||
      !WriteTextFile(certificatePath, server->certificatePem, false) ||
      !WriteTextFile(caPath, authority->certificatePem, false)) {
    return false;
  }
  platform::Log::Info("tracker-dev: made a new CA; clients must trust " + caPath.string());
  credential = std::move(*server);
  return true;
}

// A certificate made to be refused: the client trusts flawed-ca.pem, and meets the flaw.
bool TrackerServer::PrepareFlawedCredential(CertificateFlaw flaw, TlsCredential& credential) {
  auto trusted = Certificates::MakeAuthority("Curve Kick tracker-dev test CA");
  if (!trusted) return false;
  auto flawed = Certificates::MakeFlawedServer(*trusted, flaw);
  if (!flawed || !WriteTextFile(_options.dataDir / "flawed-ca.pem", trusted->certificatePem, false))
    return false;
  credential = std::move(*flawed);
  return true;
}

void TrackerServer::Route() {
  _server->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    _guard->Begin(request.remote_addr, request.remote_port);
    if (IsDevelopmentPath(request.path) && !NamesLoopback(request)) {
      Refuse(response, 403, "only 127.0.0.1 and localhost serve the development pages");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Called once the answer is written.
  _server->set_logger([this](const httplib::Request& request, const httplib::Response& response) {
    _guard->End(request.remote_addr, request.remote_port);
    if (_options.logRequests) {
      platform::Log::Info("tracker-dev: " + request.method + " " + request.path + " -> " +
                          std::to_string(response.status));
    }
  });
  // Bodies are read through a content reader: the library's own body reading refuses URL-encoded
  // forms over 8 KB, and session data outboxes grow well past that.
  auto post = [this](const std::string& prefix) {
    return [this, prefix](const httplib::Request& request, httplib::Response& response,
                          const httplib::ContentReader& readContent) {
      const std::string endpoint = prefix + std::string(request.matches[1]);
      if (!IsKnownEndpoint(endpoint)) {
        response.status = 404;
        response.set_content(R"({"ServerReturnCode":404,"error":"unknown endpoint"})", "application/json");
        return;
      }
      ServePost(endpoint, request, response, readContent);
    };
  };
  _server->Post(R"(/tracker/([A-Za-z]+))", post(""));
  _server->Post(R"(/attribution/([A-Za-z-]+))", post("attribution/"));
  RouteDevelopment();
}

void TrackerServer::RouteDevelopment() {
  _server->Get("/", [this](const httplib::Request& request, httplib::Response& response) {
    DashboardView view;
    view.faults = Faults();
    view.faultVersion = [this] {
      std::lock_guard lock(_mutex);
      return _faultVersion;
    }();
    if (request.has_param("player")) {
      view.player = std::strtoll(request.get_param_value("player").c_str(), nullptr, 10);
      view.beforeId = std::strtoll(request.get_param_value("before").c_str(), nullptr, 10);
    }
    response.set_content(_dashboard->Page(view), "text/html; charset=utf-8");
  });
  _server->Get("/dashboard.js", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(Dashboard::Script()), "text/javascript; charset=utf-8");
  });
  _server->Get("/dashboard.css", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(Dashboard::Style()), "text/css; charset=utf-8");
  });
  _server->Get("/dev/dashboard.json", [this](const httplib::Request& request, httplib::Response& response) {
    DashboardView view;
    view.faults = Faults();
    {
      std::lock_guard lock(_mutex);
      view.faultVersion = _faultVersion;
    }
    response.set_content(_dashboard->Data(view, request.get_param_value("version")), "application/json");
    response.set_header("Cache-Control", "no-store");
  });
  _server->Get("/dev/requests", [this](const httplib::Request& request, httplib::Response& response) {
    response.set_content(RequestsJson(request.get_param_value("endpoint")), "application/json");
  });
  _server->Get("/dev/reports", [this](const httplib::Request&, httplib::Response& response) {
    response.set_content(ReportsJson(), "application/json");
  });
  _server->Delete("/dev/requests", [this](const httplib::Request&, httplib::Response& response) {
    ClearRequests();
    response.set_content("{}", "application/json");
  });
  _server->Get("/dev/faults", [this](const httplib::Request&, httplib::Response& response) {
    Json faults = Json::object();
    for (const auto& [endpoint, fault] : Faults()) faults[endpoint] = Json::parse(FaultToJson(fault));
    SetJson(response, 200, faults);
  });
  _server->Post(R"(/dev/faults/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
    const std::string endpoint = request.matches[1];
    if (!IsKnownEndpoint(endpoint)) {
      SetJson(response, 404, Json{{"error", "no endpoint is named '" + endpoint + "'"}});
      return;
    }
    std::string error;
    auto fault = FaultFromJson(request.body, error);
    if (!fault) {
      SetJson(response, 400, Json{{"error", error}});
      return;
    }
    SetFault(endpoint, *fault);
    SetJson(response, 200, Json{{"endpoint", endpoint}, {"fault", DescribeFault(*fault)}});
  });
  _server->Delete(R"(/dev/faults/(.+))",
                  [this](const httplib::Request& request, httplib::Response& response) {
                    ClearFault(request.matches[1]);
                    response.set_content("{}", "application/json");
                  });
  _server->Delete("/dev/faults", [this](const httplib::Request&, httplib::Response& response) {
    ClearFaults();
    response.set_content("{}", "application/json");
  });
  _server->Post(R"(/dev/attribution/conversion-data/(.+))",
                [this](const httplib::Request& request, httplib::Response& response) {
                  if (!SetConversionData(request.matches[1], request.body)) {
                    SetJson(response, 400, Json{{"error", "expected a JSON object of conversion data"}});
                    return;
                  }
                  response.set_content("{}", "application/json");
                });
}

void TrackerServer::ServePost(const std::string& endpoint, const httplib::Request& request,
                              httplib::Response& response, const httplib::ContentReader& readContent) {
  NamedValues headers = ClientHeaders(request);
  if (const auto framing = BodyFramingError(headers)) {
    Refuse(response, 400, *framing);
    return;
  }
  std::string body;
  bool tooLarge = false;
  size_t drained = 0;
  const bool complete = readContent([&](const char* data, size_t length) {
    if (!tooLarge && body.size() + length <= _options.maxBodyBytes) {
      body.append(data, length);
      return true;
    }
    tooLarge = true;
    body.clear();
    drained += length;
    return drained <= kMaxDrainBytes;
  });
  // The library reports a Content-Length over the limit with its own 413.
  if (tooLarge || response.status == 413) {
    Refuse(response, 413, "the body is larger than " + std::to_string(_options.maxBodyBytes) + " bytes");
    return;
  }
  if (!complete) {
    Refuse(response, 400,
           "the body ended before its end (short of its Content-Length, or a malformed chunk)");
    return;
  }

  ReceivedRequest received;
  received.endpoint = endpoint;
  received.receivedAtMs = NowUnixMs();
  received.body = std::move(body);
  received.headers = std::move(headers);
  if (IsFormBody(request)) received.fields = ParseForm(received.body);
  Answer answer = IsAttributionEndpoint(endpoint) ? AttributionAnswer(endpoint, request, received)
                                                  : TrackerAnswer(endpoint, received);
  Respond(request, response, received, std::move(answer), TakeFault(endpoint));
}

TrackerServer::Answer TrackerServer::TrackerAnswer(const std::string& endpoint, ReceivedRequest& received) {
  const Report report = ReadReport(endpoint, received.fields);
  received.playerId = report.playerId;
  received.error = report.error;
  if (report.device && !report.device->deviceId.empty()) {
    received.playerId = _store.PlayerIdFor(report.device->deviceId);
    if (received.playerId) _store.UpdatePlayer(*received.playerId, *report.device, received.receivedAtMs);
  }
  received.id = _store.Record(received, &report).value_or(0);
  Answer answer;
  answer.failed = !report.error.empty();
  return answer;  // the body is made once the fault is known, since it may set the return code
}

TrackerServer::Answer TrackerServer::AttributionAnswer(const std::string& endpoint,
                                                       const httplib::Request& request,
                                                       ReceivedRequest& received) {
  Answer answer;
  std::optional<AttributionEvent> event;
  std::string error;
  Json body;
  if (request.get_header_value("X-Dev-Key").empty()) {
    answer.status = 401;
    error = "the X-Dev-Key header is missing";
  } else if (endpoint == kEvents) {
    event = ReadAttributionEvent(received.body, error);
    if (!event) answer.status = 400;
    body = event ? Json{{"status", "ok"}} : Json::object();
  } else {
    const std::string* appId = received.Field("app_id");
    const std::string* deviceId = received.Field("device_id");
    if (appId == nullptr || appId->empty() || deviceId == nullptr || deviceId->empty()) {
      answer.status = 400;
      error = "the form needs app_id and device_id";
    } else {
      const AttributionDevice device = _store.AskConversionData(*deviceId, received.receivedAtMs);
      const auto configured = device.conversionData ? ParseJsonObject(*device.conversionData) : std::nullopt;
      body = configured ? *configured : OrganicConversionData(device);
    }
  }
  received.error = error;
  received.id = _store.Record(received, nullptr, event ? &*event : nullptr).value_or(0);
  if (!error.empty()) body = Json{{"status", "error"}, {"error", error}};
  answer.body = DumpJson(body);
  answer.failed = answer.status != 200;
  return answer;
}

std::string TrackerServer::InitializeAnswer(const ReceivedRequest& received, std::optional<int> returnCode,
                                            bool& failed) {
  Json answer = Json::object();
  answer["ServerReturnCode"] = returnCode.value_or(0);
  if (!received.playerId) {
    const std::string* deviceId = received.Field("deviceId");
    answer["ServerReturnCode"] = returnCode.value_or(1);
    answer["error"] =
        deviceId == nullptr || deviceId->empty() ? "deviceId is required" : "player store failed";
    failed = true;
    return DumpJson(answer);
  }
  answer["playerId"] = *received.playerId;
  answer["gameSettings"] = _options.gameSettings;
  answer["settings"] = _options.settings;
  answer["serverTime"] = NowUnixMs();
  if (auto extras = ParseJsonObject(_options.initializeExtras)) {
    for (auto& [key, value] : extras->items()) answer[key] = value;
  }
  return DumpJson(answer);
}

void TrackerServer::Respond(const httplib::Request& request, httplib::Response& response,
                            const ReceivedRequest& received, Answer answer,
                            const std::optional<EndpointFault>& fault) {
  const std::int64_t id = received.id;
  const bool tracker = !IsAttributionEndpoint(received.endpoint);
  const std::string faultText = fault ? DescribeFault(*fault) : std::string();
  if (fault && fault->delaySeconds > 0 && !Delay(fault->delaySeconds)) {
    _store.RecordAnswer(id, 0, {}, faultText + " (the server stopped)", true);
    response.status = 503;
    return;
  }
  if (fault && (fault->dropConnection || fault->resetConnection)) {
    _store.RecordAnswer(id, 0, {}, faultText, true);
    DropConnection(request, fault->resetConnection);
    response.status = 500;
    return;
  }
  if (tracker) {
    const std::optional<int> returnCode = fault ? fault->serverReturnCode : std::nullopt;
    if (received.endpoint == "initialize") {
      answer.body = InitializeAnswer(received, returnCode, answer.failed);
    } else {
      answer.body = DumpJson(Json{{"ServerReturnCode", returnCode.value_or(0)}});
      answer.failed = answer.failed || returnCode.value_or(0) != 0;
    }
  }
  if (fault) {
    if (fault->httpStatus) answer.status = *fault->httpStatus;
    if (fault->body) answer.body = *fault->body;
    if (fault->contentType) answer.contentType = *fault->contentType;
    answer.failed = true;
  }
  answer.failed = answer.failed || answer.status != 200;
  _store.RecordAnswer(id, answer.status, answer.body, faultText, answer.failed);
  response.status = answer.status;
  const bool stall = fault && fault->stallSeconds > 0;
  const bool cut = fault && fault->cutBodyAfter;
  if (!stall && !cut) {
    response.set_content(answer.body, answer.contentType);
    return;
  }
  // The status line and the headers (with the whole body's length) go out before the provider runs.
  auto body = std::make_shared<const std::string>(std::move(answer.body));
  const size_t keep = cut ? std::min(body->size(), static_cast<size_t>(*fault->cutBodyAfter)) : body->size();
  const double stallSeconds = stall ? fault->stallSeconds : 0;
  response.set_content_provider(
      body->size(), answer.contentType,
      [this, body, keep, cut, stallSeconds](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset == 0 && stallSeconds > 0 && !Delay(stallSeconds)) return false;
        if (!cut) return sink.write(body->data() + offset, body->size() - offset);
        if (offset < keep) sink.write(body->data() + offset, keep - offset);
        return false;  // ends the connection short of the promised length
      });
}

void TrackerServer::SetFault(const std::string& endpoint, EndpointFault fault) {
  std::lock_guard lock(_mutex);
  _faults[endpoint] = std::move(fault);
  ++_faultVersion;
}

void TrackerServer::ClearFault(const std::string& endpoint) {
  std::lock_guard lock(_mutex);
  _faults.erase(endpoint);
  ++_faultVersion;
}

void TrackerServer::ClearFaults() {
  std::lock_guard lock(_mutex);
  _faults.clear();
  ++_faultVersion;
}

std::map<std::string, EndpointFault> TrackerServer::Faults() const {
  std::lock_guard lock(_mutex);
  return {_faults.begin(), _faults.end()};
}

std::optional<EndpointFault> TrackerServer::TakeFault(const std::string& endpoint) {
  std::lock_guard lock(_mutex);
  auto found = _faults.find(endpoint);
  if (found == _faults.end()) return std::nullopt;
  EndpointFault fault = found->second;
  if (found->second.count > 0 && --found->second.count == 0) _faults.erase(found);
  ++_faultVersion;
  return fault;
}

bool TrackerServer::Delay(double seconds) {
  std::unique_lock lock(_mutex);
  const auto wait = std::chrono::duration<double>(seconds);
  _stopped.wait_for(lock, wait, [this] { return _stopping; });
  return !_stopping;
}

bool TrackerServer::SetConversionData(const std::string& deviceId, const std::string& jsonObjectText) {
  if (!ParseJsonObject(jsonObjectText)) return false;
  _store.SetConversionData(deviceId, jsonObjectText);
  return true;
}

std::vector<ReceivedRequest> TrackerServer::Requests(std::string_view endpoint) const {
  return _store.Requests(endpoint);
}

void TrackerServer::ClearRequests() {
  _store.ClearRequests();
}

namespace {

template <typename T>
Json Origin(const Stored<T>& row) {
  return Json{{"requestId", row.requestId},
              {"playerId", row.playerId ? Json(*row.playerId) : Json()},
              {"receivedAtMs", row.receivedAtMs}};
}

template <typename T>
Json Optional(const std::optional<T>& value) {
  return value ? Json(*value) : Json();
}

}  // namespace

std::string TrackerServer::ReportsJson() const {
  Json players = Json::array();
  for (const PlayerRecord& player : _store.Players()) {
    players.push_back({{"playerId", player.playerId},
                       {"deviceId", player.deviceId},
                       {"firstSeenMs", player.firstSeenMs},
                       {"lastSeenMs", player.lastSeenMs},
                       {"platform", player.device.platform},
                       {"lang", player.device.language},
                       {"deviceModel", player.device.deviceModel},
                       {"deviceOs", player.device.deviceOs},
                       {"clientVersion", player.device.clientVersion}});
  }
  Json progress = Json::array();
  for (const auto& row : _store.ProgressSteps()) {
    Json item = Origin(row);
    item.update({{"stepName", row.value.stepName},
                 {"stepCount", row.value.stepCount},
                 {"stepDuration", row.value.stepDuration},
                 {"status", row.value.status}});
    progress.push_back(std::move(item));
  }
  Json sessions = Json::array();
  for (const auto& row : _store.SessionEntries()) {
    Json impressions = Json::array();
    for (const Impression& impression : row.value.impressions) {
      impressions.push_back({{"g", impression.adGroupType},
                             {"n", impression.adNetwork},
                             {"f", impression.adUnitFormat},
                             {"c", impression.watchCount},
                             {"r", impression.adRevenue}});
    }
    Json item = Origin(row);
    item.update({{"key", row.value.key},
                 {"duration", row.value.duration},
                 {"impressionData", row.value.impressionText},
                 {"impressions", impressions},
                 {"legacy", row.value.legacy}});
    sessions.push_back(std::move(item));
  }
  Json keys = Json::array();
  for (const auto& row : _store.ConfirmedKeys()) {
    Json item = Origin(row);
    item["key"] = row.value;
    keys.push_back(std::move(item));
  }
  Json payments = Json::array();
  for (const auto& row : _store.Payments()) {
    Json item = Origin(row);
    item.update({{"isSubscription", row.value.isSubscription},
                 {"receipt", row.value.receipt},
                 {"price", Optional(row.value.price)},
                 {"currency", Optional(row.value.currency)},
                 {"userInitiated", row.value.userInitiated}});
    payments.push_back(std::move(item));
  }
  Json attributes = Json::array();
  for (const auto& row : _store.AttributeUpdates()) {
    Json item = Origin(row);
    item.update({{"endpoint", row.value.endpoint},
                 {"name", row.value.name},
                 {"value", IsSecretFieldName(row.value.name) ? kMaskedValue : row.value.value}});
    attributes.push_back(std::move(item));
  }
  Json performance = Json::array();
  for (const auto& row : _store.PerformanceReports()) {
    Json item = Origin(row);
    item.update({{"deviceModel", row.value.deviceModel},
                 {"deviceOs", row.value.deviceOs},
                 {"qualitySetting", row.value.qualitySetting},
                 {"initialFps", row.value.initialFps},
                 {"finalFps", row.value.finalFps}});
    performance.push_back(std::move(item));
  }
  Json events = Json::array();
  for (const auto& row : _store.AttributionEvents()) {
    Json item = Origin(row);
    item.update({{"app_id", row.value.appId},
                 {"device_id", row.value.deviceId},
                 {"customer_user_id", row.value.customerUserId},
                 {"event_name", row.value.eventName},
                 {"event_values", row.value.eventValues},
                 {"event_time", row.value.eventTime}});
    events.push_back(std::move(item));
  }
  return DumpJson(Json{{"players", players},
                       {"progress", progress},
                       {"sessions", sessions},
                       {"confirmedKeys", keys},
                       {"payments", payments},
                       {"attributes", attributes},
                       {"performance", performance},
                       {"attributionEvents", events}},
                  2);
}

std::string TrackerServer::RequestsJson(std::string_view endpoint) const {
  Json list = Json::array();
  for (const ReceivedRequest& request : _store.Requests(endpoint)) {
    Json fields = Json::array();
    for (const auto& [name, value] : request.fields) {
      // The listing is for eyes; a secret stays in the store and in Requests() only.
      fields.push_back({{"name", name}, {"value", IsSecretFieldName(name) ? kMaskedValue : value}});
    }
    Json headers = Json::object();
    for (const auto& [name, value] : request.headers) {
      headers[name] = IsSecretHeaderName(name) ? kMaskedValue : value;
    }
    Json item = {{"id", request.id},
                 {"endpoint", request.endpoint},
                 {"receivedAtMs", request.receivedAtMs},
                 {"fields", fields},
                 {"headers", headers},
                 {"playerId", request.playerId ? Json(*request.playerId) : Json()},
                 {"answer", {{"status", request.answerStatus}, {"body", request.answerBody}}},
                 {"fault", request.fault},
                 {"error", request.error},
                 {"failed", request.failed}};
    list.push_back(std::move(item));
  }
  return DumpJson(Json{{"requests", list}}, 2);
}

}  // namespace trackerdev
