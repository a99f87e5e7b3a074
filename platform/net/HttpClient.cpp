#include "platform/net/HttpClient.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "CurlLibrary.h"
#include "HttpFrameHook.h"
#include "HttpNetworkThread.h"

namespace platform {

namespace {

constexpr const char* kAbortedText = "Request aborted";

struct ClientState {
  // libcurl's global set-up comes first, so that its own exit handlers run after the network
  // thread has been stopped by this state's destructor.
  ClientState() { Curl(); }

  std::unique_ptr<HttpNetworkThread> network;  // started by the first request
  std::unordered_map<std::uint64_t, std::shared_ptr<HttpRequest>> inFlight;
  std::string defaultCaFile;
  std::string extraCaFile;
  std::uint64_t nextId = 1;
};

ClientState& State() {
  static ClientState state;
  return state;
}

// Returns null when the network thread could not be set up. The failed object is kept, so later
// requests get null as well without another attempt.
HttpNetworkThread* Network() {
  ClientState& state = State();
  if (!state.network) state.network = std::make_unique<HttpNetworkThread>();
  return state.network->IsValid() ? state.network.get() : nullptr;
}

// Runs on the network thread, possibly many times per answer. Returning any number other than the
// bytes offered would make libcurl fail the transfer.
size_t AppendToBody(char* data, size_t size, size_t count, void* userData) {
  static_cast<std::string*>(userData)->append(data, size * count);
  return size * count;
}

// A 10-byte upload read through a 4-byte buffer yields 4, 4, 2 and then 0, and the 0 tells libcurl
// that the body is complete.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* userData) {
  auto& transfer = *static_cast<HttpTransfer*>(userData);
  const size_t taken = std::min(transfer.upload.size() - transfer.uploadOffset, size * count);
  std::memcpy(buffer, transfer.upload.data() + transfer.uploadOffset, taken);
  transfer.uploadOffset += taken;
  return taken;
}

// On failure slist_append returns null and leaves the old list intact. Assigning that null to
// transfer.headers would leak the list, so it is checked first.
bool AppendHeader(HttpTransfer& transfer, const char* header) {
  curl_slist* extended = Curl().slist_append(transfer.headers, header);
  if (extended == nullptr) return false;
  transfer.headers = extended;
  return true;
}

// A header name is an HTTP token; a value holds no line break or NUL, so no caller's text can end
// the header and start another one.
bool IsHeaderName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letterOrDigit && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) return false;
  }
  return true;
}

bool IsHeaderValue(std::string_view value) {
  // The length is given explicitly because the view would otherwise end at the NUL and never
  // search for it.
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// The first extra header that cannot be sent as given, or empty.
std::string RefusedHeader(const HttpRequestOptions& options) {
  for (const auto& [name, value] : options.headers) {
    if (!IsHeaderName(name)) return "invalid request header name '" + name + "'";
    if (!IsHeaderValue(value)) return "invalid value of request header " + name;
  }
  return {};
}

// Which CAs an exchange trusts: only `file`, or `file` besides the system's directory; without a
// file, the system's CAs.
struct CaTrust {
  // When empty, libcurl's own CA defaults apply.
  std::string file;
  bool besidesSystem = false;
};

// Whether libcurl's own default CA directory, besides its bundle, is the system's directory.
bool TrustsSystemDirectoryByDefault(CURL* easy) {
  const char* directory = nullptr;
  if (Curl().easy_getinfo(easy, CURLINFO_CAPATH, &directory) != CURLE_OK || directory == nullptr)
    return false;
  return std::string_view(directory) == HttpClient::kSystemCaDirectory;
}

// Sets every libcurl option of one exchange; returns the first refusal.
CURLcode Configure(HttpTransfer& t, const std::string& url, const HttpRequestOptions& options,
                   const CaTrust& trust, std::string_view contentType) {
  CURL* easy = t.easy;
  CURLcode code = CURLE_OK;
  auto set = [&code](CURLcode result) {
    if (code == CURLE_OK) code = result;
  };
  set(Curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer));
  set(Curl().easy_setopt(easy, CURLOPT_URL, url.c_str()));
  set(Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
  set(Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
  // An exchange without a content type is a GET.
  const bool isGet = contentType.empty();
  set(Curl().easy_setopt(easy, isGet ? CURLOPT_HTTPGET : CURLOPT_POST, 1L));
  set(Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendToBody));
  set(Curl().easy_setopt(easy, CURLOPT_WRITEDATA, &t.body));

  // Verification is not optional: there is deliberately no way to turn it off.
  set(Curl().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
  set(Curl().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
  if (!trust.file.empty()) {
    set(Curl().easy_setopt(easy, CURLOPT_CAINFO, trust.file.c_str()));
    // Either only the given CAs, or the system's directory beside them.
    set(Curl().easy_setopt(easy, CURLOPT_CAPATH,
                           trust.besidesSystem ? HttpClient::kSystemCaDirectory : nullptr));
  } else if (TrustsSystemDirectoryByDefault(easy)) {
    // The system's CAs are both libcurl's default bundle file and the system's hashed directory, made
    // from the same certificates (update-ca-certificates writes both). The bundle is parsed whole into
    // every connection's store (~0.8 MiB resident, kept by libcurl's CA cache); from the directory
    // OpenSSL reads only the certificates a chain names. So the directory alone is trusted: the same
    // CAs, and never more than libcurl's defaults.
    set(Curl().easy_setopt(easy, CURLOPT_CAINFO, nullptr));
  }

  if (options.timeoutSeconds > 0) {
    const long milliseconds = std::max(1L, std::lround(options.timeoutSeconds * 1000.0));
    set(Curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, milliseconds));
  }

  bool headersOk = true;
  for (const auto& [name, value] : options.headers) {
    headersOk = headersOk && AppendHeader(t, (name + ": " + value).c_str());
  }
  if (isGet) {
    if (!headersOk) return CURLE_OUT_OF_MEMORY;
    set(Curl().easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers));
    return code;
  }
  headersOk = headersOk && AppendHeader(t, ("Content-Type: " + std::string(contentType)).c_str());
  // An empty Expect header keeps libcurl from waiting for "100 Continue" on larger bodies.
  headersOk = headersOk && AppendHeader(t, "Expect:");
  if (options.chunked) {
    headersOk = headersOk && AppendHeader(t, "Transfer-Encoding: chunked");
    set(Curl().easy_setopt(easy, CURLOPT_READFUNCTION, &ReadUpload));
    set(Curl().easy_setopt(easy, CURLOPT_READDATA, &t));
  } else {
    set(Curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.upload.size())));
    set(Curl().easy_setopt(easy, CURLOPT_POSTFIELDS, t.upload.data()));
  }
  if (!headersOk) return CURLE_OUT_OF_MEMORY;
  set(Curl().easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers));
  return code;
}

}  // namespace

std::shared_ptr<HttpRequest> HttpClient::PostForm(std::string url, const HttpForm& form,
                                                  HttpRequestOptions options) {
  return StartExchange(std::move(url), form.Encode(), options, "application/x-www-form-urlencoded");
}

std::shared_ptr<HttpRequest> HttpClient::PostJson(std::string url, std::string json,
                                                  HttpRequestOptions options) {
  return StartExchange(std::move(url), std::move(json), options, "application/json");
}

// The empty content type is what makes Configure choose GET.
std::shared_ptr<HttpRequest> HttpClient::Get(std::string url, HttpRequestOptions options) {
  return StartExchange(std::move(url), {}, options, {});
}

// The caller gets a request in every case. One that fails before submission comes back already
// finished with status 0 and an error, and never enters inFlight, so it does not wait for Pump.
std::shared_ptr<HttpRequest> HttpClient::StartExchange(std::string url, std::string body,
                                                       const HttpRequestOptions& options,
                                                       std::string_view contentType) {
  EnsureHttpFrameHook();
  ClientState& state = State();
  std::shared_ptr<HttpRequest> request(new HttpRequest(state.nextId++, std::move(url)));
  if (const std::string refused = RefusedHeader(options); !refused.empty()) {
    request->Finish(0, {}, refused);
    return request;
  }

  auto transfer = std::make_unique<HttpTransfer>();
  transfer->id = request->_id;
  transfer->upload = std::move(body);
  // The transfer owns the handle from here on, so each early return below releases it.
  transfer->easy = Curl().easy_init();
  HttpNetworkThread* network = Network();
  if (network == nullptr || transfer->easy == nullptr) {
    request->Finish(0, {}, "HTTP client could not be initialized");
    return request;
  }
  // The request's own CA file wins, then the default one; both replace the system's CAs. The extra
  // file counts only when neither is set, and adds to the system's directory.
  CaTrust trust{options.caFile.empty() ? state.defaultCaFile : options.caFile};
  if (trust.file.empty() && !state.extraCaFile.empty()) trust = CaTrust{state.extraCaFile, true};
  // url was moved into the request above, so the text is taken from there.
  const CURLcode configured = Configure(*transfer, request->_url, options, trust, contentType);
  if (configured != CURLE_OK) {
    // The error buffer, when filled, is more specific than the general text for the code.
    request->Finish(
        0, {}, transfer->errorBuffer[0] != '\0' ? transfer->errorBuffer : Curl().easy_strerror(configured));
    return request;
  }
  state.inFlight.emplace(request->_id, request);
  // From here the network thread owns the transfer, and this thread must not touch it or its
  // handle.
  network->Submit(std::move(transfer));
  return request;
}

void HttpClient::Pump() {
  ClientState& state = State();
  // With nothing in flight, outcomes of aborted requests may stay queued. A later Pump discards
  // them, since ids are not reused.
  if (state.inFlight.empty() || !state.network) return;
  for (HttpOutcome& outcome : state.network->TakeOutcomes()) {
    auto found = state.inFlight.find(outcome.id);
    if (found == state.inFlight.end()) continue;  // aborted meanwhile
    // The reference is taken out before the erase, which would otherwise destroy it and perhaps
    // the request with it.
    std::shared_ptr<HttpRequest> request = std::move(found->second);
    state.inFlight.erase(found);
    request->Finish(outcome.status, std::move(outcome.body), std::move(outcome.error));
  }
}

// Avoids State() on purpose: building ClientState calls Curl(), which would load the library on
// the calling thread.
void HttpClient::LoadInBackground() {
  CurlLibrary::LoadInBackground();
}

size_t HttpClient::InFlightCount() {
  return State().inFlight.size();
}

// Affects exchanges started afterwards; running ones keep what they were configured with. As a
// first use of State(), this call can wait for libcurl to load.
void HttpClient::SetDefaultCaFile(std::string path) {
  State().defaultCaFile = std::move(path);
}

std::string HttpClient::DefaultCaFile() {
  return State().defaultCaFile;
}

void HttpClient::SetExtraCaFile(std::string path) {
  State().extraCaFile = std::move(path);
}

std::string HttpClient::ExtraCaFile() {
  return State().extraCaFile;
}

void HttpClient::AbortAll() {
  ClientState& state = State();
  // The map is emptied before any request is finished, so InFlightCount() is already 0 while the
  // loop runs.
  auto running = std::exchange(state.inFlight, {});
  for (auto& [id, request] : running) {
    if (state.network) state.network->Cancel(id);
    request->Finish(0, {}, kAbortedText);
  }
}

void HttpClient::Abort(HttpRequest& request) {
  ClientState& state = State();
  auto found = state.inFlight.find(request._id);
  // A request that has finished or was refused is not in the map, so aborting it changes nothing.
  if (found == state.inFlight.end()) return;
  // Keeps the request alive until it is finished, whoever held the last reference.
  std::shared_ptr<HttpRequest> keep = std::move(found->second);
  state.inFlight.erase(found);
  if (state.network) state.network->Cancel(request._id);
  request.Finish(0, {}, kAbortedText);
}

}  // namespace platform
