// The date texts the client stores and logs.
//
// Stored dates use the British long date form, "05 March 2025": day, full English month name, year.
// The time of day is not stored, so a stored date reads back as midnight (UTC) of that day. Reading is
// culture-independent and forgiving about the form, as stores written by other builds may differ:
//   "5 March 2025", "05 march 2025", "5 Mar 2025"     day, month name or its first three letters, year
//   "March 5, 2025", "Mar 5 2025"                     month name first
//   "2025-03-05", "2025-03-05T14:03:07Z"              ISO 8601 date, optionally with a time of day
//   "03/05/2025", "03/05/2025 14:03:07"               month/day/year, optionally with a time of day
// Anything else, or a day the calendar does not have (30 February), does not parse.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gm/utils/DateTimeExtensions.h"

namespace ZintarGM {

class DateText {
 public:
  // "05 March 2025" (the day always with two digits).
  static std::string LongDate(ZintarUtils::CalendarTime time);
  // "03/05/2025 14:03:07": month/day/year and the time of day, as log lines show times.
  static std::string GeneralDateTime(ZintarUtils::CalendarTime time);

  static std::optional<ZintarUtils::CalendarTime> Parse(std::string_view text);
};

}  // namespace ZintarGM
