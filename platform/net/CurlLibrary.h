// libcurl, loaded when the process first needs it rather than with the program (internal to
// platform/net).
//
// libcurl brings the TLS stack and some thirty libraries with it; loading them with the executable
// costs every start several milliseconds before main(), and a run that never goes online pays them
// for nothing. Instead Curl() opens the library on first use (libcurl.so.4, the ABI libcurl has kept
// for fifteen years), runs its global set-up once and hands out its functions; LoadInBackground()
// starts that on a thread of its own at start-up, so that the first request finds it done. Every call
// of platform/net goes through Curl(). When the library cannot be loaded, the functions are stand-ins
// that fail (a null handle, an error code), and every exchange ends with status 0 and an error.
#pragma once

#include <curl/curl.h>

namespace platform {

struct CurlLibrary {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL* easy);
  CURLcode (*easy_setopt)(CURL* easy, CURLoption option, ...);
  CURLcode (*easy_getinfo)(CURL* easy, CURLINFO info, ...);
  const char* (*easy_strerror)(CURLcode code);
  curl_slist* (*slist_append)(curl_slist* list, const char* text);
  void (*slist_free_all)(curl_slist* list);
  CURLM* (*multi_init)();
  CURLMcode (*multi_cleanup)(CURLM* multi);
  CURLMcode (*multi_add_handle)(CURLM* multi, CURL* easy);
  CURLMcode (*multi_remove_handle)(CURLM* multi, CURL* easy);
  CURLMcode (*multi_perform)(CURLM* multi, int* running);
  CURLMcode (*multi_poll)(CURLM* multi, curl_waitfd* extra, unsigned int count, int timeoutMs, int* ready);
  CURLMcode (*multi_wakeup)(CURLM* multi);
  CURLMsg* (*multi_info_read)(CURLM* multi, int* queued);
  const char* (*multi_strerror)(CURLMcode code);
  bool loaded = false;

  // Starts loading the library (and its global set-up) on a thread, if it is not loaded yet.
  static void LoadInBackground();
};

// The loaded library; waits for a load in progress, loads it on the first call otherwise.
const CurlLibrary& Curl();

}  // namespace platform
