/*
 * Binds a TCP socket to a loopback port that the system picks and builds URLs pointing at it. The
 * constructor settles the port number, Url() reads it, and the destructor gives the port up.
 */
#include "tools/tracker-dev/ClosedPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/log/Log.h"

namespace trackerdev {

ClosedPort::ClosedPort() {
  _socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // sin_port is still zero, so bind() takes a free port and getsockname() reads back which.
  if (_socket < 0 || ::bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    platform::Log::Error("tracker-dev: cannot bind a closed port");
    return;
  }
  _port = ntohs(address.sin_port);
}

ClosedPort::~ClosedPort() {
  if (_socket >= 0) ::close(_socket);
}

std::string ClosedPort::Url(std::string_view path, bool https) const {
  return std::string(https ? "https://" : "http://") + "127.0.0.1:" + std::to_string(_port) +
         std::string(path);
}

}  // namespace trackerdev
