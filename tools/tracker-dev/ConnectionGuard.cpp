#include "tools/tracker-dev/ConnectionGuard.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>

#include "platform/log/Log.h"

namespace trackerdev {
namespace {

constexpr auto kLongestTick = std::chrono::milliseconds(100);
// A connection missing from a scan for this long has been closed (a younger one may only have been
// registered by Begin() before the scan could see it).
constexpr auto kForgetAfter = std::chrono::milliseconds(500);
// A new connection normally sends its head within milliseconds: for this long it does not count
// against its client's share of idle connections, so a flood that keeps arriving cannot push out
// the requests that arrive among it.
constexpr auto kGrace = std::chrono::milliseconds(250);

bool PeerOf(int fd, std::string& address, int& port) {
  sockaddr_in peer{};
  socklen_t length = sizeof(peer);
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET) {
    return false;
  }
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &peer.sin_addr, text, sizeof(text)) == nullptr) return false;
  address = text;
  port = ntohs(peer.sin_port);
  return true;
}

bool IsServerEnd(int fd, int localPort) {
  sockaddr_in local{};
  socklen_t length = sizeof(local);
  return getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 && local.sin_family == AF_INET &&
         ntohs(local.sin_port) == localPort && local.sin_addr.s_addr == htonl(INADDR_LOOPBACK);
}

// A connection whose client has sent bytes that no worker has read yet is waiting for the server,
// not idling: when the workers are busy, a request can wait in the queue past the grace time.
bool HasUnreadBytes(int fd) {
  int pending = 0;
  return ioctl(fd, FIONREAD, &pending) == 0 && pending > 0;
}

// Runs each connection on a worker of its own, making workers as they are needed, up to a cap.
class WorkerPool final : public httplib::TaskQueue {
 public:
  explicit WorkerPool(size_t maxWorkers) : _maxWorkers(std::max<size_t>(maxWorkers, 1)) {}
  ~WorkerPool() override { shutdown(); }

  void enqueue(std::function<void()> job) override {
    std::lock_guard lock(_mutex);
    _jobs.push_back(std::move(job));
    if (_waiting < _jobs.size() && _workers.size() < _maxWorkers) {
      ++_waiting;
      _workers.emplace_back([this] { Work(); });
    }
    _wake.notify_one();
  }

  // Runs the jobs still queued (their sockets are being closed) and joins the workers.
  void shutdown() override {
    {
      std::lock_guard lock(_mutex);
      _stopping = true;
    }
    _wake.notify_all();
    for (std::thread& worker : _workers) {
      if (worker.joinable()) worker.join();
    }
    _workers.clear();
  }

 private:
  void Work() {
    std::unique_lock lock(_mutex);
    for (;;) {
      _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
      if (_jobs.empty()) return;
      std::function<void()> job = std::move(_jobs.front());
      _jobs.pop_front();
      --_waiting;
      lock.unlock();
      job();
      lock.lock();
      ++_waiting;
    }
  }

  const size_t _maxWorkers;
  std::mutex _mutex;
  std::condition_variable _wake;
  std::deque<std::function<void()>> _jobs;
  std::vector<std::thread> _workers;
  size_t _waiting = 0;  // workers waiting for a job, or about to
  bool _stopping = false;
};

}  // namespace

std::vector<ServerSocket> AcceptedSockets(int localPort) {
  std::vector<ServerSocket> sockets;
  DIR* directory = opendir("/proc/self/fd");
  if (directory == nullptr) return sockets;
  const int own = dirfd(directory);
  while (const dirent* entry = readdir(directory)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != 0 || fd == own) continue;
    ServerSocket socket;
    socket.fd = static_cast<int>(fd);
    if (IsServerEnd(socket.fd, localPort) && PeerOf(socket.fd, socket.peerAddress, socket.peerPort)) {
      sockets.push_back(std::move(socket));
    }
  }
  closedir(directory);
  return sockets;
}

void RaiseListenBacklog(int localPort) {
  DIR* directory = opendir("/proc/self/fd");
  if (directory == nullptr) return;
  while (const dirent* entry = readdir(directory)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != 0) continue;
    int listening = 0;
    socklen_t length = sizeof(listening);
    if (IsServerEnd(static_cast<int>(fd), localPort) &&
        getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 &&
        listening != 0) {
      ::listen(static_cast<int>(fd), SOMAXCONN);
    }
  }
  closedir(directory);
}

httplib::TaskQueue* ConnectionGuard::NewWorkerPool(size_t maxWorkers) {
  return new WorkerPool(maxWorkers);
}

ConnectionGuard::ConnectionGuard(int localPort, ConnectionLimits limits, bool logClosing)
    : _localPort(localPort), _limits(limits), _logClosing(logClosing) {}

ConnectionGuard::~ConnectionGuard() {
  Stop();
}

void ConnectionGuard::Start() {
  std::lock_guard lock(_mutex);
  if (_thread.joinable()) return;
  _stopping = false;
  _thread = std::thread([this] { Run(); });
}

void ConnectionGuard::Stop() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _wake.notify_all();
  if (_thread.joinable()) _thread.join();
}

void ConnectionGuard::Begin(const std::string& peerAddress, int peerPort) {
  std::lock_guard lock(_mutex);
  Tracked& connection = _connections[{peerAddress, peerPort}];
  if (connection.busy == 0 && connection.fd < 0) connection.since = connection.lastSeen = Clock::now();
  ++connection.busy;
}

void ConnectionGuard::End(const std::string& peerAddress, int peerPort) {
  std::lock_guard lock(_mutex);
  auto found = _connections.find({peerAddress, peerPort});
  if (found == _connections.end()) return;
  found->second.busy = std::max(0, found->second.busy - 1);
  found->second.since = Clock::now();
}

std::uint64_t ConnectionGuard::ClosedCount() const {
  std::lock_guard lock(_mutex);
  return _closed;
}

void ConnectionGuard::Run() {
  const auto tick = std::min<Clock::duration>(
      kLongestTick,
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(_limits.headSeconds / 4)));
  std::unique_lock lock(_mutex);
  while (!_stopping) {
    _wake.wait_for(lock, tick, [this] { return _stopping; });
    if (_stopping) break;
    lock.unlock();
    Tick();
    lock.lock();
  }
}

void ConnectionGuard::Tick() {
  const std::vector<ServerSocket> sockets = AcceptedSockets(_localPort);
  const auto now = Clock::now();
  const auto headLimit =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(_limits.headSeconds));
  std::lock_guard lock(_mutex);
  const std::uint64_t closedBefore = _closed;
  for (const ServerSocket& socket : sockets) {
    Tracked& connection = _connections[{socket.peerAddress, socket.peerPort}];
    if (connection.fd != socket.fd) {
      // First seen (or the peer's port came back on a new connection).
      if (connection.busy == 0) connection.since = now;
      connection.closed = false;
      connection.fd = socket.fd;
    }
    connection.lastSeen = now;
  }
  std::erase_if(_connections,
                [now](const auto& entry) { return now - entry.second.lastSeen > kForgetAfter; });

  std::map<std::string, std::vector<std::pair<Clock::time_point, PeerKey>>> idleByClient;
  for (auto& [peer, connection] : _connections) {
    if (connection.busy > 0 || connection.closed || connection.fd < 0 || connection.lastSeen != now) continue;
    if (now - connection.since > headLimit) {
      Close(peer, connection);
    } else if (now - connection.since > kGrace && !HasUnreadBytes(connection.fd)) {
      idleByClient[peer.first].emplace_back(connection.since, peer);
    }
  }
  const size_t allowed = static_cast<size_t>(std::max(_limits.idlePerClient, 0));
  for (auto& [address, idle] : idleByClient) {
    if (idle.size() <= allowed) continue;
    // The oldest go first: a client's newest connection most likely carries its next request.
    std::sort(idle.begin(), idle.end());
    for (size_t i = 0; i + allowed < idle.size(); ++i) Close(idle[i].second, _connections[idle[i].second]);
  }
  if (_logClosing && _closed > closedBefore) {
    platform::Log::Info("tracker-dev: closed " + std::to_string(_closed - closedBefore) +
                        " idle or slow connections");
  }
}

void ConnectionGuard::Close(const PeerKey& peer, Tracked& connection) {
  // The descriptor may have been closed and reused since the scan: close it only while it is still
  // the same connection.
  std::string address;
  int port = 0;
  if (IsServerEnd(connection.fd, _localPort) && PeerOf(connection.fd, address, port) &&
      address == peer.first && port == peer.second) {
    ::shutdown(connection.fd, SHUT_RDWR);
    ++_closed;
  }
  connection.closed = true;
}

}  // namespace trackerdev
