// A loopback port that refuses every connection, for tests of a tracker that is not there: a socket
// bound to 127.0.0.1 that never listens, held for the object's life so that nothing else can take
// the port meanwhile.
#pragma once

#include <string>
#include <string_view>

namespace trackerdev {

class ClosedPort {
 public:
  ClosedPort();
  ~ClosedPort();
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;

  // 0 when no port could be bound.
  int Port() const { return _port; }
  // "https://127.0.0.1:PORT" followed by `path` (or http://).
  std::string Url(std::string_view path = "/tracker", bool https = true) const;

 private:
  int _socket = -1;
  int _port = 0;
};

}  // namespace trackerdev
