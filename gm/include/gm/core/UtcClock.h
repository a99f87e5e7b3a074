// The device's calendar clock in UTC, as the client reads it for dates it stores and for the server
// time difference. Tests put a fixed or moving time in its place; engine reset takes the system's
// clock back.
#pragma once

#include <functional>

#include "gm/utils/DateTimeExtensions.h"

namespace ZintarGM {

class UtcClock {
 public:
  using Source = std::function<ZintarUtils::CalendarTime()>;

  // The current UTC time, to the millisecond.
  static ZintarUtils::CalendarTime Now();

  // Test seam: `source` answers Now() until Reset (or an engine reset).
  static void Override(Source source);
  static void Reset();
};

}  // namespace ZintarGM
