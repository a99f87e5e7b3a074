/*
 * Checks how Unix timestamps become calendar times, with one table for 32-bit seconds and one for
 * 64-bit milliseconds. The type of the argument alone picks the unit, so the tables keep their
 * inputs in fields of exactly those widths. Zero and negative input give the calendar's first
 * moment, not 1970, and input beyond the calendar gives its last.
 */
#include "gm/utils/DateTimeExtensions.h"

#include <gtest/gtest.h>

#include <limits>

using ZintarUtils::CalendarTime;
using ZintarUtils::DateTimeExtensions;
using namespace std::chrono;

namespace {

// Adds the time of day to midnight of the date, giving expected values that do not depend on the
// conversion under test.
CalendarTime At(int y, unsigned m, unsigned d, int hh, int mm, int ss, int ms = 0) {
  return CalendarTime{sys_days{year{y} / month{m} / day{d}}} + hours{hh} + minutes{mm} + seconds{ss} +
         milliseconds{ms};
}

TEST(DateTimeExtensions, CalendarRange) {
  EXPECT_EQ(DateTimeExtensions::MinValue, At(1, 1, 1, 0, 0, 0));
  EXPECT_EQ(DateTimeExtensions::MaxValue, At(9999, 12, 31, 23, 59, 59, 999));
}

TEST(DateTimeExtensions, FromSeconds) {
  struct Case {
    std::int32_t seconds;
    CalendarTime expected;
  };
  // 86400 + 61 is one day, one minute and one second, hence 2 January 00:01:01. The largest 32-bit
  // value needs no clamping, since it only reaches 2038.
  for (const Case& c : {Case{0, DateTimeExtensions::MinValue}, Case{-1, DateTimeExtensions::MinValue},
                        Case{std::numeric_limits<std::int32_t>::min(), DateTimeExtensions::MinValue},
                        Case{1, At(1970, 1, 1, 0, 0, 1)}, Case{86400 + 61, At(1970, 1, 2, 0, 1, 1)},
                        Case{std::numeric_limits<std::int32_t>::max(), At(2038, 1, 19, 3, 14, 7)}}) {
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestamp(c.seconds), c.expected) << c.seconds;
  }
}

TEST(DateTimeExtensions, FromMilliseconds) {
  // The greatest count that still has a date of its own; one more must be clamped to the same
  // result.
  const std::int64_t lastMillisecond = DateTimeExtensions::MaxValue.time_since_epoch().count();
  struct Case {
    std::int64_t milliseconds;
    CalendarTime expected;
  };
  for (const Case& c : {Case{0, DateTimeExtensions::MinValue}, Case{-1, DateTimeExtensions::MinValue},
                        Case{std::numeric_limits<std::int64_t>::min(), DateTimeExtensions::MinValue},
                        Case{1, At(1970, 1, 1, 0, 0, 0, 1)}, Case{1000, At(1970, 1, 1, 0, 0, 1)},
                        Case{1700000000123, At(2023, 11, 14, 22, 13, 20, 123)},
                        Case{lastMillisecond, DateTimeExtensions::MaxValue},
                        // Beyond the calendar: its last moment, not a time no calendar can show.
                        Case{lastMillisecond + 1, DateTimeExtensions::MaxValue},
                        Case{std::numeric_limits<std::int64_t>::max(), DateTimeExtensions::MaxValue}}) {
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestamp(c.milliseconds), c.expected) << c.milliseconds;
  }
  // Splitting the clamped value into year, month and day shows that it is still a date the
  // calendar types can express.
  year_month_day last{
      floor<days>(DateTimeExtensions::FromUnixTimestamp(std::numeric_limits<std::int64_t>::max()))};
  EXPECT_EQ(last, year{9999} / December / 31);
}

}  // namespace
