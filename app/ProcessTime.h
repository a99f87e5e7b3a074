// How long the process has been running, for the start-up figures. The kernel's record of the
// process start (in clock ticks, 10 ms on most systems, rounded down) covers the dynamic loader and
// static initialisation too; main()'s own mark is exact but starts later. Both are reported.
//
// A launcher that wants the time before main() to the microsecond hands in its own clock reading
// taken just before it started the process: CK_LAUNCH_TIME, seconds since the epoch with a fraction
// (what bash's $EPOCHREALTIME gives, scripts/measure-startup does so). A reading that is not a number
// or not within the last minute is ignored.
#pragma once

#include <optional>

namespace curvekick {

class ProcessTime {
 public:
  // Called first thing in main(); without it the first reading below counts as the mark.
  static void MarkMainEntered();
  // Seconds since the kernel started the process; none when /proc cannot tell.
  static std::optional<double> SecondsSinceProcessStart();
  static double SecondsSinceMain();
  // From the process start to main(); none when the start is not known.
  static std::optional<double> MainSecondsAfterProcessStart();
};

}  // namespace curvekick
