/*
 * Fills a table of libcurl function pointers at run time, so the program can start and run without
 * the library. The first call to Curl() opens the shared object, looks up each needed function and
 * runs libcurl's global set-up. If one of these steps fails, the table holds local functions that
 * report failure instead, so callers always have something to call. One process-wide loader holds
 * the table, and a background thread can do the work early through the same Curl() path.
 */
#include "CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <thread>

#include "platform/log/Log.h"
#include "platform/state/ProcessState.h"
#include "platform/state/StateOrder.h"

namespace platform {
namespace {

constexpr const char* kLibraryName = "libcurl.so.4";
constexpr const char* kNotLoaded = "libcurl could not be loaded";

// These functions keep libcurl's signatures and answer with its own failure values, so a caller's
// normal error handling covers a missing library.
CURLcode FailedGlobalInit(long) {
  return CURLE_FAILED_INIT;
}
CURL* NoEasy() {
  return nullptr;
}
void NoEasyCleanup(CURL*) {}
CURLcode FailedSetopt(CURL*, CURLoption, ...) {
  return CURLE_FAILED_INIT;
}
CURLcode FailedGetinfo(CURL*, CURLINFO, ...) {
  return CURLE_FAILED_INIT;
}
const char* NotLoadedText(CURLcode) {
  return kNotLoaded;
}
curl_slist* NoSlist(curl_slist*, const char*) {
  return nullptr;
}
void NoSlistFree(curl_slist*) {}
CURLM* NoMulti() {
  return nullptr;
}
CURLMcode FailedMulti(CURLM*) {
  return CURLM_INTERNAL_ERROR;
}
CURLMcode FailedMultiHandle(CURLM*, CURL*) {
  return CURLM_INTERNAL_ERROR;
}
// The running count is left unwritten, so a caller must check the returned code before reading it.
CURLMcode FailedPerform(CURLM*, int*) {
  return CURLM_INTERNAL_ERROR;
}
CURLMcode FailedPoll(CURLM*, curl_waitfd*, unsigned int, int, int*) {
  return CURLM_INTERNAL_ERROR;
}
// Null is also libcurl's answer for an empty message queue, so a loop that drains messages ends at
// once. The count is not written.
CURLMsg* NoMessage(CURLM*, int*) {
  return nullptr;
}
const char* NotLoadedMultiText(CURLMcode) {
  return kNotLoaded;
}

CurlLibrary StandIns() {
  CurlLibrary library{};
  library.global_init = &FailedGlobalInit;
  library.easy_init = &NoEasy;
  library.easy_cleanup = &NoEasyCleanup;
  library.easy_setopt = &FailedSetopt;
  library.easy_getinfo = &FailedGetinfo;
  library.easy_strerror = &NotLoadedText;
  library.slist_append = &NoSlist;
  library.slist_free_all = &NoSlistFree;
  library.multi_init = &NoMulti;
  library.multi_cleanup = &FailedMulti;
  library.multi_add_handle = &FailedMultiHandle;
  library.multi_remove_handle = &FailedMultiHandle;
  library.multi_perform = &FailedPerform;
  library.multi_poll = &FailedPoll;
  library.multi_wakeup = &FailedMulti;
  library.multi_info_read = &NoMessage;
  library.multi_strerror = &NotLoadedMultiText;
  return library;
}

// The pointer type is deduced from the table field and the symbol is cast to it unchecked, so the
// field's type must match the named function. A missing symbol leaves the field as it was.
template <typename Function>
bool Resolve(void* handle, const char* name, Function& function) {
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) return false;
  function = reinterpret_cast<Function>(symbol);
  return true;
}

CurlLibrary Open() {
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps
  // libcurl's symbols from resolving references in libraries loaded afterwards.
  void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    Log::Error(std::string("HTTP client: ") + kNotLoaded + " (" + (why ? why : kLibraryName) + ")");
    return StandIns();
  }
  CurlLibrary library{};
  // The chain stops at the first missing name and leaves later fields unset, so a partial table is
  // dropped for the full set of failing functions.
  const bool complete = Resolve(handle, "curl_global_init", library.global_init) &&
                        Resolve(handle, "curl_easy_init", library.easy_init) &&
                        Resolve(handle, "curl_easy_cleanup", library.easy_cleanup) &&
                        Resolve(handle, "curl_easy_setopt", library.easy_setopt) &&
                        Resolve(handle, "curl_easy_getinfo", library.easy_getinfo) &&
                        Resolve(handle, "curl_easy_strerror", library.easy_strerror) &&
                        Resolve(handle, "curl_slist_append", library.slist_append) &&
                        Resolve(handle, "curl_slist_free_all", library.slist_free_all) &&
                        Resolve(handle, "curl_multi_init", library.multi_init) &&
                        Resolve(handle, "curl_multi_cleanup", library.multi_cleanup) &&
                        Resolve(handle, "curl_multi_add_handle", library.multi_add_handle) &&
                        Resolve(handle, "curl_multi_remove_handle", library.multi_remove_handle) &&
                        Resolve(handle, "curl_multi_perform", library.multi_perform) &&
                        Resolve(handle, "curl_multi_poll", library.multi_poll) &&
                        Resolve(handle, "curl_multi_wakeup", library.multi_wakeup) &&
                        Resolve(handle, "curl_multi_info_read", library.multi_info_read) &&
                        Resolve(handle, "curl_multi_strerror", library.multi_strerror);
  if (!complete) {
    Log::Error(std::string("HTTP client: ") + kLibraryName + " lacks a function this client needs");
    return StandIns();
  }
  if (library.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    Log::Error("HTTP client: libcurl's global set-up failed");
    return StandIns();
  }
  library.loaded = true;
  return library;
}

// The library and how it was loaded. libcurl stays loaded for the process (it is never closed); a
// load still running at exit is waited for before the process goes.
struct Loader {
  std::once_flag once;
  CurlLibrary library = StandIns();
  std::thread background;
  ~Loader() {
    if (background.joinable()) background.join();
  }
};

Loader& TheLoader() {
  static Loader loader;
  return loader;
}

}  // namespace

const CurlLibrary& Curl() {
  Loader& loader = TheLoader();
  // Callers arriving during a load block until it ends, so none sees a half-written table. A
  // failed load also returns normally, which uses up the flag: it is not retried.
  std::call_once(loader.once, [&loader] { loader.library = Open(); });
  return loader.library;
}

void CurlLibrary::LoadInBackground() {
  Loader& loader = TheLoader();
  // A finished thread stays joinable until joined, so a repeated call starts no second one.
  if (loader.background.joinable()) return;
  loader.background = std::thread([] { Curl(); });
  // The load must be over before the process ends: the TLS library's exit handler, registered once
  // the main thread has used it, runs before the loader's destructor and frees what a still running
  // set-up locks (a run of a frame or two crashed on its way out).
  ProcessState::Register({"platform.curl-load", kHttpStateOrder, [] {},
                          [] {
                            Loader& loading = TheLoader();
                            // Joining clears joinable(), so the destructor's own check then skips
                            // it.
                            if (loading.background.joinable()) loading.background.join();
                          }});
}

}  // namespace platform
