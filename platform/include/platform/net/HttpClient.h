// The class-wide HTTP client: form posts over HTTP and HTTPS that never block the frame.
//
// The exchanges run on libcurl's multi interface, driven by a network thread of the client's own:
// connection set-up, TLS handshakes, CA loading and name resolution cost the frame nothing. Pump()
// runs on the frame thread and hands the exchanges that ended since the last call their results;
// the frame loop calls it once per frame, just before the routines step, so a routine waiting on a
// request resumes in the frame its answer is delivered. Tests without the engine call Pump()
// themselves. Requests and their results are only ever touched on the frame thread.
//
// TLS always verifies the peer's certificate chain and the host name. The trusted CAs are the
// system's (read from their hashed directory), or a CA file (the request's own, else the client's
// default from the settings).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/HttpForm.h"
#include "platform/net/HttpRequest.h"

namespace platform {

class HttpClient {
 public:
  // Starts a POST of the form as application/x-www-form-urlencoded, without the
  // "Expect: 100-continue" handshake. The request runs to its end even if the caller drops it.
  static std::shared_ptr<HttpRequest> PostForm(std::string url, const HttpForm& form,
                                               HttpRequestOptions options = {});
  // Starts a POST of `json` (sent as given) as application/json, without "Expect: 100-continue".
  static std::shared_ptr<HttpRequest> PostJson(std::string url, std::string json,
                                               HttpRequestOptions options = {});
  // Starts a GET; `chunked` does not apply.
  static std::shared_ptr<HttpRequest> Get(std::string url, HttpRequestOptions options = {});

  // Delivers the results of the exchanges that ended since the last call; never waits.
  static void Pump();
  // Starts loading libcurl and its TLS libraries on a thread of their own, so that they are not on
  // the start-up's path and the first exchange finds them ready; without it the first exchange loads
  // them.
  static void LoadInBackground();

  // Requests started and not yet delivered or aborted.
  static size_t InFlightCount();

  // The CA file used when a request names none, trusted instead of the system's CAs; empty means the
  // system's CAs.
  static void SetDefaultCaFile(std::string path);
  static std::string DefaultCaFile();
  // CAs trusted besides the system's, for requests that name no CA file while no default CA file is
  // set (a development tracker with a CA of its own beside public servers). Empty: none.
  static void SetExtraCaFile(std::string path);
  static std::string ExtraCaFile();
  // Where the system's CA certificates are (hashed file names, as OpenSSL reads them).
  static constexpr const char* kSystemCaDirectory = "/etc/ssl/certs";

  // Aborts every running exchange (engine reset, tests).
  static void AbortAll();

 private:
  friend class HttpRequest;
  // An empty content type makes a GET without a body.
  static std::shared_ptr<HttpRequest> StartExchange(std::string url, std::string body,
                                                    const HttpRequestOptions& options,
                                                    std::string_view contentType);
  static void Abort(HttpRequest& request);
};

}  // namespace platform
