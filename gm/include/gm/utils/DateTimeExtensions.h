// Unix time to calendar time.
//
// A calendar time is UTC with millisecond resolution, limited to the years 1 to 9999: MinValue
// (0001-01-01 00:00:00) stands for "no time", and a count beyond the calendar's last millisecond gives
// MaxValue (9999-12-31 23:59:59.999) rather than a time no calendar can show.
#pragma once

#include <chrono>
#include <cstdint>

namespace ZintarUtils {

using CalendarTime = std::chrono::sys_time<std::chrono::milliseconds>;

class DateTimeExtensions {
 public:
  static constexpr CalendarTime MinValue =
      std::chrono::sys_days{std::chrono::year{1} / std::chrono::January / 1};
  static constexpr CalendarTime MaxValue =
      std::chrono::sys_days{std::chrono::year{10000} / std::chrono::January / 1} -
      std::chrono::milliseconds{1};

  // A count of 0 or less gives MinValue; otherwise 1970-01-01 00:00:00 UTC plus the count.
  static CalendarTime FromUnixTimestamp(std::int32_t seconds);
  static CalendarTime FromUnixTimestamp(std::int64_t milliseconds);
};

}  // namespace ZintarUtils
