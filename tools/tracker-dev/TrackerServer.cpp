#include "tools/tracker-dev/TrackerServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "platform/log/Log.h"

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
constexpr size_t kMaxRequestBytes = 64u << 20;
constexpr int kStartWaitSteps = 500;  // 5 s in steps of 10 ms
constexpr long kCertificateRenewMarginSeconds = 7L * 24 * 3600;

std::int64_t NowUnixMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string DumpJson(const Json& value, int indent = -1) {
  // Bytes that are not UTF-8 become U+FFFD in the listing instead of failing it.
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::vector<std::pair<std::string, std::string>> ParseForm(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> fields;
  httplib::detail::split(
      body.data(), body.data() + body.size(), '&', [&fields](const char* b, const char* e) {
        const std::string_view part(b, static_cast<size_t>(e - b));
        const size_t equals = part.find('=');
        const std::string name(part.substr(0, equals));
        const std::string value(equals == std::string_view::npos ? std::string_view()
                                                                 : part.substr(equals + 1));
        fields.emplace_back(httplib::detail::decode_url(name, true),
                            httplib::detail::decode_url(value, true));
      });
  return fields;
}

bool IsFormBody(const httplib::Request& request) {
  const std::string type = request.get_header_value("Content-Type");
  return type.rfind("application/x-www-form-urlencoded", 0) == 0;
}

bool PortsAre(int fd, int localPort, int peerPort) {
  sockaddr_in local{};
  sockaddr_in peer{};
  socklen_t localLength = sizeof(local);
  socklen_t peerLength = sizeof(peer);
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
      local.sin_family != AF_INET || ntohs(local.sin_port) != localPort) {
    return false;
  }
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) return false;
  return peerPort < 0 || ntohs(peer.sin_port) == peerPort;
}

// The sockets of this process whose local end is `localPort` and whose peer is `peerPort` (any
// peer when negative): the server's accepted connections, never the listening socket.
std::vector<int> ConnectionSockets(int localPort, int peerPort) {
  constexpr int kMaxDescriptor = 4096;
  std::vector<int> sockets;
  for (int fd = 0; fd < kMaxDescriptor; ++fd) {
    if (PortsAre(fd, localPort, peerPort)) sockets.push_back(fd);
  }
  return sockets;
}

// The socket under the request's connection: TLS knows it; for plain HTTP it is the one socket of
// this process whose two ends are the request's ports.
int ConnectionSocket(const httplib::Request& request) {
  if (request.ssl != nullptr) return SSL_get_fd(request.ssl);
  const auto sockets = ConnectionSockets(request.local_port, request.remote_port);
  return sockets.empty() ? -1 : sockets.front();
}

// Only SO_REUSEADDR: with the library's default SO_REUSEPORT a second server on the same port would
// bind too and silently take half of the connections.
void ExclusivePortOptions(int socket) {
  int yes = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

// Closes the connection under the server's feet: the descriptor is swapped for /dev/null, so the
// client sees the connection end without an answer while the server writes its reply into nothing.
bool DropConnection(const httplib::Request& request) {
  const int socket = ConnectionSocket(request);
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

std::optional<EndpointFault> FaultFromJson(const std::string& text) {
  const auto json = ParseJsonObject(text);
  if (!json) return std::nullopt;
  EndpointFault fault;
  try {
    if (json->contains("httpStatus")) fault.httpStatus = json->at("httpStatus").get<int>();
    if (json->contains("body")) fault.body = json->at("body").get<std::string>();
    if (json->contains("serverReturnCode")) fault.serverReturnCode = json->at("serverReturnCode").get<int>();
    fault.delaySeconds = json->value("delaySeconds", 0.0);
    fault.dropConnection = json->value("dropConnection", false);
    fault.count = json->value("count", -1);
  } catch (const Json::exception&) {
    return std::nullopt;
  }
  return fault;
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
  _server->set_payload_max_length(kMaxRequestBytes);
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
  _server->stop();
  // Workers idling on kept-alive connections would otherwise wait out the keep-alive time.
  for (int socket : ConnectionSockets(_port, -1)) ::shutdown(socket, SHUT_RDWR);
  if (_thread.joinable()) _thread.join();
  _server.reset();
  _port = 0;
}

bool TrackerServer::IsRunning() const {
  return _server && _server->is_running();
}

std::string TrackerServer::BaseUrl() const {
  return std::string(_options.https ? "https://" : "http://") + kLoopback + ":" + std::to_string(_port) +
         "/tracker";
}

std::filesystem::path TrackerServer::CaFile() const {
  if (!_options.https || _options.serverCredential) return {};
  return _options.dataDir / "ca.pem";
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

void TrackerServer::Route() {
  // Read through a content reader: the library's own body reading refuses URL-encoded forms over
  // 8 KB, and session data outboxes grow well past that.
  _server->Post(
      R"(/tracker/([A-Za-z]+))", [this](const httplib::Request& request, httplib::Response& response,
                                        const httplib::ContentReader& readContent) {
        std::string body;
        readContent([&body](const char* data, size_t length) {
          body.append(data, length);
          return true;
        });
        const std::string endpoint = request.matches[1];
        const auto& known = Endpoints();
        if (std::find(known.begin(), known.end(), endpoint) == known.end()) {
          response.status = 404;
          response.set_content(R"({"ServerReturnCode":404,"error":"unknown endpoint"})", "application/json");
          return;
        }
        HandleEndpoint(endpoint, request, std::move(body), response);
      });
  _server->Get("/dev/requests", [this](const httplib::Request& request, httplib::Response& response) {
    response.set_content(RequestsJson(request.get_param_value("endpoint")), "application/json");
  });
  _server->Delete("/dev/requests", [this](const httplib::Request&, httplib::Response& response) {
    ClearRequests();
    response.set_content("{}", "application/json");
  });
  _server->Post(
      R"(/dev/faults/([A-Za-z]+))", [this](const httplib::Request& request, httplib::Response& response) {
        auto fault = FaultFromJson(request.body);
        if (!fault) {
          response.status = 400;
          response.set_content(R"({"error":"expected a JSON object of fault fields"})", "application/json");
          return;
        }
        SetFault(request.matches[1], *fault);
        response.set_content("{}", "application/json");
      });
  _server->Delete("/dev/faults", [this](const httplib::Request&, httplib::Response& response) {
    ClearFaults();
    response.set_content("{}", "application/json");
  });
  if (_options.logRequests) {
    _server->set_logger([](const httplib::Request& request, const httplib::Response& response) {
      platform::Log::Info("tracker-dev: " + request.method + " " + request.path + " -> " +
                          std::to_string(response.status));
    });
  }
}

void TrackerServer::HandleEndpoint(const std::string& endpoint, const httplib::Request& request,
                                   std::string body, httplib::Response& response) {
  ReceivedRequest received;
  received.endpoint = endpoint;
  received.receivedAtMs = NowUnixMs();
  received.body = std::move(body);
  if (IsFormBody(request)) received.fields = ParseForm(received.body);
  for (const auto& [name, value] : request.headers) {
    // Added by the server itself, not sent by the client.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
      continue;
    received.headers.emplace_back(name, value);
  }
  _store.Record(received);

  const std::optional<EndpointFault> fault = TakeFault(endpoint);
  if (fault && fault->delaySeconds > 0 && !Delay(fault->delaySeconds)) {
    response.status = 503;
    return;
  }
  if (fault && fault->dropConnection) {
    DropConnection(request);
    response.status = 500;
    return;
  }
  response.status = fault && fault->httpStatus ? *fault->httpStatus : 200;
  const std::string answer =
      fault && fault->body
          ? *fault->body
          : Answer(endpoint, received, fault ? fault->serverReturnCode : std::optional<int>());
  response.set_content(answer, "application/json");
}

std::string TrackerServer::Answer(const std::string& endpoint, const ReceivedRequest& received,
                                  std::optional<int> returnCode) {
  Json answer = Json::object();
  answer["ServerReturnCode"] = returnCode.value_or(0);
  if (endpoint != "initialize") return DumpJson(answer);

  const std::string* deviceId = received.Field("deviceId");
  const std::optional<std::int64_t> playerId =
      deviceId != nullptr && !deviceId->empty() ? _store.PlayerIdFor(*deviceId) : std::nullopt;
  if (!playerId) {
    answer["ServerReturnCode"] = returnCode.value_or(1);
    answer["error"] =
        deviceId == nullptr || deviceId->empty() ? "deviceId is required" : "player store failed";
    return DumpJson(answer);
  }
  answer["playerId"] = *playerId;
  answer["gameSettings"] = _options.gameSettings;
  answer["settings"] = _options.settings;
  answer["serverTime"] = NowUnixMs();
  if (auto extras = ParseJsonObject(_options.initializeExtras)) {
    for (auto& [key, value] : extras->items()) answer[key] = value;
  }
  return DumpJson(answer);
}

void TrackerServer::SetFault(const std::string& endpoint, EndpointFault fault) {
  std::lock_guard lock(_mutex);
  _faults[endpoint] = std::move(fault);
}

void TrackerServer::ClearFaults() {
  std::lock_guard lock(_mutex);
  _faults.clear();
}

std::optional<EndpointFault> TrackerServer::TakeFault(const std::string& endpoint) {
  std::lock_guard lock(_mutex);
  auto found = _faults.find(endpoint);
  if (found == _faults.end()) return std::nullopt;
  EndpointFault fault = found->second;
  if (found->second.count > 0 && --found->second.count == 0) _faults.erase(found);
  return fault;
}

bool TrackerServer::Delay(double seconds) {
  std::unique_lock lock(_mutex);
  const auto wait = std::chrono::duration<double>(seconds);
  _stopped.wait_for(lock, wait, [this] { return _stopping; });
  return !_stopping;
}

std::vector<ReceivedRequest> TrackerServer::Requests(std::string_view endpoint) const {
  return _store.Requests(endpoint);
}

void TrackerServer::ClearRequests() {
  _store.ClearRequests();
}

std::string TrackerServer::RequestsJson(std::string_view endpoint) const {
  Json list = Json::array();
  for (const ReceivedRequest& request : _store.Requests(endpoint)) {
    Json fields = Json::array();
    for (const auto& [name, value] : request.fields) {
      // The listing is for eyes; a secret stays in the store and in Requests() only.
      fields.push_back({{"name", name}, {"value", name == "secretKey" ? "***" : value}});
    }
    Json headers = Json::object();
    for (const auto& [name, value] : request.headers) headers[name] = value;
    list.push_back({{"id", request.id},
                    {"endpoint", request.endpoint},
                    {"receivedAtMs", request.receivedAtMs},
                    {"fields", fields},
                    {"headers", headers}});
  }
  return DumpJson(Json{{"requests", list}}, 2);
}

}  // namespace trackerdev
