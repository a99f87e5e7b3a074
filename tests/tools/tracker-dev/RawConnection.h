// A plain TCP connection to the local tracker that sends exactly the bytes a test gives, for requests
// no HTTP client would send (broken framing, slow heads, idle sockets) and for reading answers byte
// for byte.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

namespace ck::test {

class RawConnection {
 public:
  // Connects to 127.0.0.1:port; `blocking` false starts the connection and returns at once.
  explicit RawConnection(int port, bool blocking = true) {
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    _connected = _fd >= 0 && (::connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 ||
                              (!blocking && errno == EINPROGRESS));
  }
  ~RawConnection() {
    if (_fd >= 0) ::close(_fd);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  RawConnection(RawConnection&& other) noexcept : _fd(other._fd), _connected(other._connected) {
    other._fd = -1;
  }

  bool Connected() const { return _connected; }

  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
  }
  // Ends the sending side: the server reads the end of the stream after what was sent.
  void FinishSending() { ::shutdown(_fd, SHUT_WR); }

  // Everything the server sends until it closes the connection or `seconds` pass.
  std::string ReadUntilClosed(double seconds) {
    std::string received;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(seconds));
    while (std::chrono::steady_clock::now() < deadline) {
      if (!WaitReadable(deadline)) break;
      char buffer[4096];
      const ssize_t got = ::recv(_fd, buffer, sizeof(buffer), 0);
      if (got <= 0) {
        _closedByPeer = true;
        break;
      }
      received.append(buffer, static_cast<size_t>(got));
    }
    return received;
  }
  bool ClosedByPeer() const { return _closedByPeer; }

  // True once the server has closed (or reset) the connection; waits up to `seconds`.
  bool WaitClosed(double seconds) {
    ReadUntilClosed(seconds);
    return _closedByPeer;
  }

 private:
  bool WaitReadable(std::chrono::steady_clock::time_point deadline) const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd watched{_fd, POLLIN, 0};
    return ::poll(&watched, 1, static_cast<int>(std::max<long long>(left.count(), 0))) > 0;
  }

  int _fd = -1;
  bool _connected = false;
  bool _closedByPeer = false;
};

// The status code of a raw HTTP answer ("HTTP/1.1 400 Bad Request" gives 400), or 0.
inline int StatusOf(const std::string& answer) {
  if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return 0;
  return std::atoi(answer.c_str() + 9);
}

}  // namespace ck::test
