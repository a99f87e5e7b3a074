/*
 * Runs all libcurl transfers on one thread and exchanges work with its caller through queues under
 * a mutex. Submit and Cancel queue an entry and wake the thread; each pass of Run takes both
 * queues, starts and drops transfers, lets libcurl work, and turns finished transfers into
 * outcomes for TakeOutcomes. The _running map owns the active transfers and is used without the
 * lock, which works because the destructor touches it only after joining the thread.
 */
#include "HttpNetworkThread.h"

#include <pthread.h>
#include <signal.h>

#include <utility>

#include "CurlLibrary.h"
#include "platform/log/Log.h"

namespace platform {
namespace {

// How long the thread sleeps when libcurl has nothing due; a submit or stop wakes it earlier.
constexpr int kIdleWaitMilliseconds = 1000;

std::string ErrorText(CURLcode code, const char* errorBuffer) {
  if (errorBuffer[0] != '\0') return errorBuffer;
  return Curl().easy_strerror(code);
}

}  // namespace

HttpTransfer::~HttpTransfer() {
  // The easy handle still points at the header list, so it is cleaned up before the list is freed.
  if (easy != nullptr) Curl().easy_cleanup(easy);
  Curl().slist_free_all(headers);
}

HttpNetworkThread::HttpNetworkThread() {
  _multi = Curl().multi_init();
  if (_multi == nullptr) {
    Log::Error("HTTP client: libcurl could not be initialized");
    // No thread is started in this case, and IsValid() is false; Submit and Cancel need a valid
    // object.
    return;
  }
  _thread = std::thread([this] { Run(); });
}

HttpNetworkThread::~HttpNetworkThread() {
  if (_multi == nullptr) return;
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  // Without the wake-up the join could wait until the current poll times out.
  Curl().multi_wakeup(_multi);
  if (_thread.joinable()) _thread.join();
  // A handle must leave the multi handle before its transfer is destroyed, and all must be out
  // before multi_cleanup. Transfers still in _submitted were never added, so their own destructor
  // is enough.
  for (auto& [easy, transfer] : _running) Curl().multi_remove_handle(_multi, easy);
  _running.clear();
  Curl().multi_cleanup(_multi);
}

void HttpNetworkThread::Submit(std::unique_ptr<HttpTransfer> transfer) {
  {
    std::lock_guard lock(_mutex);
    _submitted.push_back(std::move(transfer));
  }
  Curl().multi_wakeup(_multi);
}

void HttpNetworkThread::Cancel(std::uint64_t id) {
  {
    std::lock_guard lock(_mutex);
    _cancelled.push_back(id);
  }
  Curl().multi_wakeup(_multi);
}

std::vector<HttpOutcome> HttpNetworkThread::TakeOutcomes() {
  std::lock_guard lock(_mutex);
  return std::exchange(_outcomes, {});
}

void HttpNetworkThread::Run() {
  // A write into a connection the peer has closed raises SIGPIPE on the writing thread; blocked
  // here, it cannot end the process (libcurl reports the failed write as a transport error).
  sigset_t brokenPipe;
  sigemptyset(&brokenPipe);
  sigaddset(&brokenPipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
  for (;;) {
    std::vector<std::unique_ptr<HttpTransfer>> submitted;
    std::vector<std::uint64_t> cancelled;
    {
      std::lock_guard lock(_mutex);
      if (_stopping) return;
      // Swapping empties the queues in an instant, so the caller is not held up while libcurl
      // works.
      submitted.swap(_submitted);
      cancelled.swap(_cancelled);
    }
    // Starting comes before dropping: a transfer submitted and cancelled within one pass is then
    // found in _running. In the other order the cancel would match nothing and the transfer would
    // run on.
    StartSubmitted(std::move(submitted));
    DropCancelled(cancelled);
    int running = 0;
    const CURLMcode performed = Curl().multi_perform(_multi, &running);
    if (performed != CURLM_OK) Log::Error(std::string("HTTP client: ") + Curl().multi_strerror(performed));
    CollectFinished();
    // A wake-up sent before this call is remembered by libcurl and makes the poll return at once,
    // so work queued during the pass does not wait out the timeout.
    Curl().multi_poll(_multi, nullptr, 0, kIdleWaitMilliseconds, nullptr);
  }
}

void HttpNetworkThread::StartSubmitted(std::vector<std::unique_ptr<HttpTransfer>> submitted) {
  for (auto& transfer : submitted) {
    const CURLMcode added = Curl().multi_add_handle(_multi, transfer->easy);
    if (added != CURLM_OK) {
      // The request still needs an answer, so the failure becomes an outcome with status 0. The
      // transfer is freed with the vector.
      std::lock_guard lock(_mutex);
      _outcomes.push_back({transfer->id, 0, {}, Curl().multi_strerror(added)});
      continue;
    }
    CURL* easy = transfer->easy;
    _running.emplace(easy, std::move(transfer));
  }
}

void HttpNetworkThread::DropCancelled(const std::vector<std::uint64_t>& cancelled) {
  for (std::uint64_t id : cancelled) {
    // The map is keyed by handle, so an id takes a linear search. An id not found belongs to a
    // transfer that has already ended.
    for (auto it = _running.begin(); it != _running.end(); ++it) {
      if (it->second->id != id) continue;
      Curl().multi_remove_handle(_multi, it->first);
      _running.erase(it);
      break;
    }
  }
}

void HttpNetworkThread::CollectFinished() {
  int queued = 0;
  while (CURLMsg* message = Curl().multi_info_read(_multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    // Handle and result are copied now because removing the handle below invalidates the message.
    const CURLcode result = message->data.result;
    auto found = _running.find(easy);
    if (found == _running.end()) continue;
    std::unique_ptr<HttpTransfer> transfer = std::move(found->second);
    _running.erase(found);
    Curl().multi_remove_handle(_multi, easy);

    HttpOutcome outcome;
    outcome.id = transfer->id;
    // CURLE_OK means a complete answer, whatever its HTTP status: a 404 arrives here with its
    // body. On a transport error the partial body is dropped and the status stays 0.
    if (result == CURLE_OK) {
      long status = 0;
      Curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      outcome.status = static_cast<int>(status);
      outcome.body = std::move(transfer->body);
    } else {
      outcome.error = ErrorText(result, transfer->errorBuffer);
    }
    std::lock_guard lock(_mutex);
    _outcomes.push_back(std::move(outcome));
  }
}

}  // namespace platform
