#include "platform/net/HttpRequest.h"

#include "platform/net/HttpClient.h"

namespace platform {

void HttpRequest::Abort() {
  if (!_done) HttpClient::Abort(*this);
}

void HttpRequest::Finish(int status, std::string body, std::string error) {
  _status = status;
  // A body cut short is no answer: nobody may read half a JSON object as the whole one.
  _body = status == 0 ? std::string() : std::move(body);
  _error = std::move(error);
  _done = true;
}

}  // namespace platform
