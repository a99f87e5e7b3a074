/*
 * Turns Unix timestamps into calendar times, clamping zero and negatives to MinValue. The
 * argument's width picks the unit: 5000 is 5000 seconds as int32, 5 seconds as int64.
 */
#include "gm/utils/DateTimeExtensions.h"

namespace ZintarUtils {

CalendarTime DateTimeExtensions::FromUnixTimestamp(std::int32_t seconds) {
  if (seconds <= 0) return MinValue;
  return CalendarTime{std::chrono::seconds{seconds}};
}

CalendarTime DateTimeExtensions::FromUnixTimestamp(std::int64_t milliseconds) {
  if (milliseconds <= 0) return MinValue;
  if (milliseconds > MaxValue.time_since_epoch().count()) return MaxValue;
  return CalendarTime{std::chrono::milliseconds{milliseconds}};
}

}  // namespace ZintarUtils
