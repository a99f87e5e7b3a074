// How long the process has been running, for the start-up figures. The kernel's record of the
// process start (in clock ticks, 10 ms on most systems, rounded down) covers the dynamic loader and
// static initialisation too; main()'s own mark is exact but starts later. Both are reported.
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
};

}  // namespace curvekick
