/*
 * Gives the current UTC time in milliseconds, from the system clock unless Override has installed
 * another source, which then answers until Reset or the registered state hook removes it.
 */
#include "gm/core/UtcClock.h"

#include <chrono>

#include "gm/state/ClientStateOrder.h"
#include "platform/state/ProcessState.h"

namespace ZintarGM {
namespace {

// A local static is built on first use, so the clock also works during static initialization.
UtcClock::Source& Installed() {
  static UtcClock::Source source;
  return source;
}

void EnsureResetHook() {
  // The initializer runs once per process, so repeated overrides register one hook.
  static const bool subscribed = [] {
    platform::ProcessState::Register(
        {"velgm.utcclock", ZintarGM::kUtcClockStateOrder, [] { Installed() = nullptr; }});
    return true;
  }();
  (void)subscribed;
}

}  // namespace

ZintarUtils::CalendarTime UtcClock::Now() {
  if (const Source& source = Installed()) return source();
  return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

void UtcClock::Override(Source source) {
  EnsureResetHook();
  Installed() = std::move(source);
}

void UtcClock::Reset() {
  Installed() = nullptr;
}

}  // namespace ZintarGM
