/*
 * Measures start-up from two origins: the process start and the mark set in main().
 * SecondsSinceProcessStart prefers the launcher's reading and falls back to /proc when that is
 * missing or implausible. MainSecondsAfterProcessStart subtracts one measure from the other, so it
 * can be asked at a later time and still give the time spent before main().
 */
#include "app/ProcessTime.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace curvekick {
namespace {

std::optional<std::chrono::steady_clock::time_point> mainEntered;

// Field 22 of /proc/self/stat, in clock ticks since boot. The command name (field 2) may hold spaces
// and parentheses, so counting starts after its last ')'.
std::optional<double> ProcessStartSecondsSinceBoot() {
  std::ifstream file("/proc/self/stat");
  const std::string stat((std::istreambuf_iterator<char>(file)), {});
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // Reading resumes at field 3, so after the loop `field` holds field 22. At 100 ticks per second,
  // a value of 12345 means 123.45 s after boot.
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int index = 3; index <= 22; ++index) {
    if (!(fields >> field)) return std::nullopt;
  }
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  if (ticksPerSecond <= 0) return std::nullopt;
  try {
    return static_cast<double>(std::stoull(field)) / static_cast<double>(ticksPerSecond);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The launcher's clock reading (CK_LAUNCH_TIME), as seconds since the epoch.
std::optional<double> LaunchTime() {
  const char* text = std::getenv("CK_LAUNCH_TIME");
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  // The whole text must be a number: "12.5s" is refused, not read as 12.5.
  if (end == text || *end != '\0') return std::nullopt;
  return seconds;
}

// The wall clock, because the launcher's reading counts from the epoch. It can be set while the
// process starts, hence the range check on the difference.
double RealTimeNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Beyond this a reading is taken as stale, such as a variable inherited from an earlier launch.
constexpr double kLongestLaunchSeconds = 60.0;

}  // namespace

void ProcessTime::MarkMainEntered() {
  mainEntered = std::chrono::steady_clock::now();
}

std::optional<double> ProcessTime::SecondsSinceProcessStart() {
  if (const auto launched = LaunchTime()) {
    const double elapsed = RealTimeNow() - *launched;
    if (elapsed >= 0.0 && elapsed <= kLongestLaunchSeconds) return elapsed;
  }
  const auto started = ProcessStartSecondsSinceBoot();
  // The kernel's start time includes time spent suspended, and so does CLOCK_BOOTTIME;
  // CLOCK_MONOTONIC would come out short after a suspend.
  timespec now{};
  if (!started || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return std::nullopt;
  const double elapsed = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - *started;
  if (elapsed < 0.0) return std::nullopt;
  return elapsed;
}

double ProcessTime::SecondsSinceMain() {
  if (!mainEntered) MarkMainEntered();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - *mainEntered).count();
}

std::optional<double> ProcessTime::MainSecondsAfterProcessStart() {
  const auto sinceStart = SecondsSinceProcessStart();
  if (!sinceStart) return std::nullopt;
  // With 0.25 s since the start and 0.20 s since main(), the result is 0.05 s. The second clock is
  // read slightly later, so a tiny difference could drop below zero without the clamp.
  return std::max(0.0, *sinceStart - SecondsSinceMain());
}

}  // namespace curvekick
