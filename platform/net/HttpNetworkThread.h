// The network thread behind HttpClient (internal to platform/net).
//
// It owns the libcurl multi handle and every transfer handed to it, and runs them: it adds new
// transfers, drops cancelled ones, performs, and waits in curl_multi_poll until libcurl has work or
// the frame thread wakes it. A transfer that ends becomes an HttpOutcome, which the frame thread
// takes with TakeOutcomes(). Nothing of libcurl is touched by the frame thread once submitted.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform {

// Everything libcurl reads or writes during one exchange.
struct HttpTransfer {
  std::uint64_t id = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string upload;  // the encoded form
  size_t uploadOffset = 0;
  std::string body;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  HttpTransfer() = default;
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;
  ~HttpTransfer();  // the handle must be out of any multi handle
};

struct HttpOutcome {
  std::uint64_t id = 0;
  int status = 0;  // 0 when no complete answer arrived
  std::string body;
  std::string error;
};

class HttpNetworkThread {
 public:
  HttpNetworkThread();
  // Stops the thread and releases every transfer still running.
  ~HttpNetworkThread();
  HttpNetworkThread(const HttpNetworkThread&) = delete;
  HttpNetworkThread& operator=(const HttpNetworkThread&) = delete;

  bool IsValid() const { return _multi != nullptr; }
  void Submit(std::unique_ptr<HttpTransfer> transfer);
  // The transfer is dropped without an outcome (one already made may still be taken).
  void Cancel(std::uint64_t id);
  std::vector<HttpOutcome> TakeOutcomes();

 private:
  void Run();
  void StartSubmitted(std::vector<std::unique_ptr<HttpTransfer>> submitted);
  void DropCancelled(const std::vector<std::uint64_t>& cancelled);
  void CollectFinished();

  CURLM* _multi = nullptr;
  std::unordered_map<CURL*, std::unique_ptr<HttpTransfer>> _running;  // network thread only

  std::mutex _mutex;  // guards the four below
  std::vector<std::unique_ptr<HttpTransfer>> _submitted;
  std::vector<std::uint64_t> _cancelled;
  std::vector<HttpOutcome> _outcomes;
  bool _stopping = false;

  std::thread _thread;
};

}  // namespace platform
