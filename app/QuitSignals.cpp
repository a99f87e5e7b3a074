/*
 * Keeps the handler to a single store into a volatile sig_atomic_t, a write that is allowed inside
 * a signal handler; all other work waits until Requested is polled.
 */
#include "app/QuitSignals.h"

#include <csignal>

namespace curvekick {
namespace {

volatile std::sig_atomic_t quitRequested = 0;

void OnQuitSignal(int) {
  quitRequested = 1;
}

}  // namespace

void QuitSignals::Install() {
  struct sigaction action {};
  action.sa_handler = &OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool QuitSignals::Requested() {
  return quitRequested != 0;
}

void QuitSignals::Clear() {
  quitRequested = 0;
}

}  // namespace curvekick
