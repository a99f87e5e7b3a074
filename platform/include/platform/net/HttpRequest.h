// One HTTP exchange started by HttpClient. A routine waits on it with `co_await WaitAsync{request}`;
// its result is read once IsDone() is true. Used on the frame thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/routine/AsyncOperation.h"

namespace platform {

struct HttpRequestOptions {
  double timeoutSeconds = 0;  // the whole exchange; 0 sets no limit of the client's own
  bool chunked = true;        // false sends the body with a Content-Length
  std::string caFile;         // PEM file of the trusted CAs; empty: HttpClient's default CA file,
                              // and without one the system's CAs
  // Extra request headers, sent as given. A name that is not an HTTP token or a value holding a line
  // break or NUL fails the request at once (status 0, an error naming the header) and sends nothing.
  std::vector<std::pair<std::string, std::string>> headers;
};

class HttpRequest final : public AsyncOperation {
 public:
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  bool IsDone() const override { return _done; }
  // The HTTP status of a complete answer; 0 while running and when no complete answer arrived
  // (refused connection, TLS failure, time-out, dropped connection, abort).
  int Status() const { return _status; }
  // The answer's body; empty unless a complete answer arrived.
  const std::string& Body() const { return _body; }
  // The transport's error text; empty when a complete answer arrived, whatever its status.
  const std::string& Error() const { return _error; }
  const std::string& Url() const { return _url; }

  // Ends a running exchange at once: status 0, error "Request aborted". Nothing when done.
  void Abort();

 private:
  friend class HttpClient;

  HttpRequest(std::uint64_t id, std::string url) : _id(id), _url(std::move(url)) {}
  void Finish(int status, std::string body, std::string error);

  std::uint64_t _id;
  std::string _url;
  bool _done = false;
  int _status = 0;
  std::string _body;
  std::string _error;
};

}  // namespace platform
