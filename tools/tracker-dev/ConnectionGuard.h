// Keeps slow and idle clients from holding the local tracker's workers.
//
// The HTTP library gives every connection a worker for as long as it lives, and reads a request head
// with a timeout per read only: a client that sends a header byte every few seconds, or opens
// sockets and sends nothing, holds workers without end. Two parts answer that:
// - a worker pool that grows on demand up to a cap, so a few slow connections do not make the
//   others wait in a queue;
// - a watchdog that looks at the server's connections every tick and closes those that went too long
//   without a complete request head (a stalled TLS handshake, slow headers, an idle kept-alive
//   connection), and, past a number of idle connections per client address, the oldest idle ones
//   (idle: nothing received that a worker has not read; a connection whose request waits in the
//   queue for a worker is not idle).
// A connection whose request is being handled (from its complete head to the end of its answer) is
// never closed by the watchdog: delayed answers and slow bodies are the faults' and the read
// timeout's business.
//
// Connections are known by the peer's address and port, which no two live connections to one
// listening port share; the watchdog finds their sockets by looking through the process's
// descriptors for those whose local end is the server's.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class TaskQueue;
}

namespace trackerdev {

struct ConnectionLimits {
  double headSeconds = 10;  // longest time a connection may go without a complete request head
  int idlePerClient = 32;   // idle connections one client address may keep open
  size_t maxWorkers = 256;  // connections served at the same time; more wait in the queue
};

// One accepted connection of a listening socket.
struct ServerSocket {
  int fd = -1;
  std::string peerAddress;
  int peerPort = 0;
};

// The accepted connections of this process on 127.0.0.1:`localPort` (never the listening socket).
std::vector<ServerSocket> AcceptedSockets(int localPort);

// The library listens with a backlog of 5: a burst of connections would have the kernel drop the
// handshakes of the ones behind (and their clients wait a second to try again). Raises it to the
// system's limit on the listening socket of 127.0.0.1:`localPort`.
void RaiseListenBacklog(int localPort);

class ConnectionGuard {
 public:
  ConnectionGuard(int localPort, ConnectionLimits limits, bool logClosing);
  ~ConnectionGuard();
  ConnectionGuard(const ConnectionGuard&) = delete;
  ConnectionGuard& operator=(const ConnectionGuard&) = delete;

  void Start();
  void Stop();

  // A request's head is complete on this connection: it is busy until End().
  void Begin(const std::string& peerAddress, int peerPort);
  // Its answer is written (or given up): the connection's idle time starts now.
  void End(const std::string& peerAddress, int peerPort);

  // Connections the watchdog has closed so far.
  std::uint64_t ClosedCount() const;

  // A task queue for the HTTP library: a worker per connection, up to `maxWorkers`.
  static httplib::TaskQueue* NewWorkerPool(size_t maxWorkers);

 private:
  using Clock = std::chrono::steady_clock;
  using PeerKey = std::pair<std::string, int>;
  struct Tracked {
    int fd = -1;
    Clock::time_point since;  // accepted, or the end of the last answer
    Clock::time_point lastSeen;
    int busy = 0;
    bool closed = false;
  };

  void Run();
  void Tick();
  void Close(const PeerKey& peer, Tracked& connection);

  const int _localPort;
  const ConnectionLimits _limits;
  const bool _logClosing;

  mutable std::mutex _mutex;
  std::condition_variable _wake;
  bool _stopping = false;
  std::map<PeerKey, Tracked> _connections;
  std::uint64_t _closed = 0;
  std::thread _thread;
};

}  // namespace trackerdev
