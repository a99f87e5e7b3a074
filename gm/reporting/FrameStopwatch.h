// The reporting services time durations with the frame loop's real time: monotonic, unaffected by
// the time scale, and driven by a test's manual clock.
#pragma once

#include "platform/device/Stopwatch.h"
#include "platform/time/Time.h"

namespace ZintarGM {

inline platform::Stopwatch NewFrameStopwatch() {
  return platform::Stopwatch(&platform::Time::RealTime);
}

}  // namespace ZintarGM
