/*
 * Writes calendar times as fixed English text and reads them back from three shapes: ISO, slashed
 * with the month first, and dates with a month name. Parse trims the text and tries each shape in
 * turn. The ISO and slashed readers move one index through the text with Digits and Expect, and
 * take a date only when the whole text is used up. All three end in FromParts, which holds the
 * range checks, so a well-formed but impossible date gives nothing.
 */
#include "gm/core/DateText.h"

#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <vector>

namespace ZintarGM {
namespace {

using namespace std::chrono;
using ZintarUtils::CalendarTime;

// Indexed by month number minus one. The views cover whole literals, so data() ends in a null and
// LongDate can hand it to snprintf.
constexpr std::array<std::string_view, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                          "May",       "June",     "July",     "August",
                                                          "September", "October",  "November", "December"};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter: tolower is undefined for a negative char, which bytes above 127 can be.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// 1 to 12 for a full month name or its first three letters, in any letter case; 0 otherwise.
unsigned MonthFromName(std::string_view word) {
  for (unsigned i = 0; i < kMonthNames.size(); ++i) {
    // No two months share their first three letters, so the first match is the right one. Other
    // lengths are refused: "Sep" gives 9, "Sept" gives 0.
    if (EqualsIgnoringCase(word, kMonthNames[i]) || EqualsIgnoringCase(word, kMonthNames[i].substr(0, 3)))
      return i + 1;
  }
  return 0;
}

// Reads text[at..] as a number of minDigits to maxDigits digits, moving `at` past it.
std::optional<int> Digits(std::string_view text, size_t& at, size_t minDigits, size_t maxDigits) {
  // Stops at maxDigits even if more digits follow: "20255" read with a limit of 4 gives 2025 and
  // leaves the last 5 for the caller to trip over.
  size_t end = at;
  while (end < text.size() && end - at < maxDigits && std::isdigit(static_cast<unsigned char>(text[end])))
    ++end;
  // `at` has not moved yet, so a failed read leaves the caller's position as it was.
  if (end - at < minDigits) return std::nullopt;
  int value = 0;
  // The callers here ask for nine digits at most, and 999999999 fits an int, so the conversion
  // cannot overflow.
  std::from_chars(text.data() + at, text.data() + end, value);
  at = end;
  return value;
}

bool Expect(std::string_view text, size_t& at, char c) {
  // Steps past the character on a match; at the end of the text or on another character `at` stays
  // put.
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

std::optional<CalendarTime> FromParts(int year, unsigned month, int day, int hour = 0, int minute = 0,
                                      int second = 0, int millisecond = 0) {
  const year_month_day date{std::chrono::year{year}, std::chrono::month{month},
                            std::chrono::day{static_cast<unsigned>(day)}};
  // ok() knows month lengths and leap years: 29 February passes in 2024 and is refused in 2023.
  // Years are held to 1 to 9999, the span that four digits can write.
  if (year < 1 || year > 9999 || day < 1 || !date.ok()) return std::nullopt;
  // Upper bounds are enough because the parts come from Digits, which reads no sign. 24:00 and a
  // 60th second are refused.
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return CalendarTime{sys_days{date}} + hours{hour} + minutes{minute} + seconds{second} +
         milliseconds{millisecond};
}

// "hh:mm", "hh:mm:ss" or "hh:mm:ss.fff" at `at`; false when something else is there.
bool TimeOfDay(std::string_view text, size_t& at, int& hour, int& minute, int& second, int& millisecond) {
  // The hour may have one digit but minutes and seconds need two: "9:05" is read, "9:5" is not.
  auto h = Digits(text, at, 1, 2);
  if (!h || !Expect(text, at, ':')) return false;
  auto m = Digits(text, at, 2, 2);
  if (!m) return false;
  hour = *h;
  minute = *m;
  if (at < text.size() && text[at] == ':') {
    ++at;
    auto s = Digits(text, at, 2, 2);
    if (!s) return false;
    second = *s;
    if (at < text.size() && text[at] == '.') {
      ++at;
      const size_t start = at;
      auto fraction = Digits(text, at, 1, 9);
      if (!fraction) return false;
      int value = *fraction;
      // Scales the fraction to milliseconds by its digit count, which leading zeros are part of:
      // ".5" becomes 500, ".05" becomes 50, and ".123987" is cut, not rounded, to 123.
      for (size_t n = at - start; n > 3; --n) value /= 10;
      for (size_t n = at - start; n < 3; ++n) value *= 10;
      millisecond = value;
    }
  }
  return true;
}

// yyyy-mm-dd, optionally followed by T or a blank and a time of day, and Z or +00:00.
std::optional<CalendarTime> ParseIso(std::string_view text) {
  size_t at = 0;
  auto y = Digits(text, at, 4, 4);
  if (!y || !Expect(text, at, '-')) return std::nullopt;
  auto m = Digits(text, at, 2, 2);
  if (!m || !Expect(text, at, '-')) return std::nullopt;
  auto d = Digits(text, at, 2, 2);
  if (!d) return std::nullopt;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
    ++at;
    if (!TimeOfDay(text, at, hour, minute, second, millisecond)) return std::nullopt;
    // A zone is looked for only after a time of day, so "2025-03-05Z" fails the check below. So
    // does an offset such as +02:00, which is refused and not converted.
    if (at < text.size() && text[at] == 'Z')
      ++at;
    else if (text.substr(at) == "+00:00")
      at = text.size();
  }
  if (at != text.size()) return std::nullopt;
  return FromParts(*y, static_cast<unsigned>(*m), *d, hour, minute, second, millisecond);
}

// mm/dd/yyyy, optionally followed by a blank and a time of day.
std::optional<CalendarTime> ParseSlashed(std::string_view text) {
  size_t at = 0;
  // The month comes first, so "03/05/2025" is 5 March; "25/12/2025" is refused by FromParts as
  // month 25.
  auto m = Digits(text, at, 1, 2);
  if (!m || !Expect(text, at, '/')) return std::nullopt;
  auto d = Digits(text, at, 1, 2);
  if (!d || !Expect(text, at, '/')) return std::nullopt;
  auto y = Digits(text, at, 4, 4);
  if (!y) return std::nullopt;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  if (at < text.size() && text[at] == ' ') {
    ++at;
    if (!TimeOfDay(text, at, hour, minute, second, millisecond)) return std::nullopt;
  }
  // Anything left over, a zone mark included, makes the text invalid.
  if (at != text.size()) return std::nullopt;
  return FromParts(*y, static_cast<unsigned>(*m), *d, hour, minute, second, millisecond);
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == ',')) ++at;
    const size_t start = at;
    while (at < text.size() && text[at] != ' ' && text[at] != ',') ++at;
    // Separators at the end of the text leave an empty stretch here, which must not count as a
    // word. The views point into the caller's text.
    if (at > start) words.push_back(text.substr(start, at - start));
  }
  return words;
}

std::optional<int> WholeNumber(std::string_view word, size_t minDigits, size_t maxDigits) {
  size_t at = 0;
  auto value = Digits(word, at, minDigits, maxDigits);
  // The whole word has to be digits, so "5th" is not taken as 5.
  if (!value || at != word.size()) return std::nullopt;
  return value;
}

// "05 March 2025" or "March 5, 2025" (month names in full or by their first three letters).
std::optional<CalendarTime> ParseWords(std::string_view text) {
  const auto words = Words(text);
  if (words.size() != 3) return std::nullopt;
  auto year = WholeNumber(words[2], 4, 4);
  if (!year) return std::nullopt;
  // A month name is tried in the middle first, then in front. The two orders cannot both match,
  // since one word cannot be a name and a number at once.
  if (unsigned month = MonthFromName(words[1])) {
    if (auto day = WholeNumber(words[0], 1, 2)) return FromParts(*year, month, *day);
  }
  if (unsigned month = MonthFromName(words[0])) {
    if (auto day = WholeNumber(words[1], 1, 2)) return FromParts(*year, month, *day);
  }
  return std::nullopt;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string DateText::LongDate(CalendarTime time) {
  // floor rounds towards the past, so a time before 1970 still falls on its own day, where a plain
  // cast would move it to the next one.
  const year_month_day date{floor<days>(time)};
  char text[48];
  std::snprintf(text, sizeof(text), "%02u %s %04d", static_cast<unsigned>(date.day()),
                kMonthNames[static_cast<unsigned>(date.month()) - 1].data(), static_cast<int>(date.year()));
  return text;
}

std::string DateText::GeneralDateTime(CalendarTime time) {
  const auto day = floor<days>(time);
  const year_month_day date{day};
  // What remains after midnight, cut to whole seconds: 15:04:05.999 prints as 15:04:05.
  // ParseSlashed reads the resulting form back, without the lost milliseconds.
  const hh_mm_ss clock{floor<seconds>(time - day)};
  char text[48];
  std::snprintf(text, sizeof(text), "%02u/%02u/%04d %02d:%02d:%02d", static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(date.year()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

std::optional<CalendarTime> DateText::Parse(std::string_view text) {
  text = Trimmed(text);
  if (text.empty()) return std::nullopt;
  // The order does not change a result: ISO needs a dash after four digits, the slashed form a
  // slash after one or two, and the last form a month name.
  if (auto iso = ParseIso(text)) return iso;
  if (auto slashed = ParseSlashed(text)) return slashed;
  return ParseWords(text);
}

}  // namespace ZintarGM
