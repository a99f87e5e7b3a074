/*
 * Converts between numbers and text without regard to the locale, using from_chars and to_chars.
 * The parsers accept blanks around the number and one leading plus, and give nothing unless all
 * the remaining text is a number in range, so a caller can tell a bad text from a zero.
 */
#include "gm/core/NumberText.h"

#include <cctype>
#include <charconv>

namespace ZintarGM {
namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Drops a leading '+' (from_chars takes only '-'); refuses "+-1".
bool StripPlus(std::string_view& text) {
  // A lone "+" passes this step as empty text, which the callers then refuse.
  if (text.empty() || text.front() != '+') return true;
  text.remove_prefix(1);
  return text.empty() || text.front() != '-';
}

template <class Integer>
std::optional<Integer> ParseInteger(std::string_view text) {
  text = Trimmed(text);
  if (!StripPlus(text) || text.empty()) return std::nullopt;
  Integer value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end check is what refuses "12a".
  // A value out of range is an error, not clamped: 2147483648 gives nothing as a 32-bit integer.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

template <class Floating>
std::optional<Floating> ParseFloating(std::string_view text) {
  text = Trimmed(text);
  if (!StripPlus(text) || text.empty()) return std::nullopt;
  // Only digits, a point, a sign and an exponent: no "inf", "nan" or hexadecimal forms.
  for (char c : text) {
    // This looks at characters, not their order; "1-5" passes here and is refused by the end check
    // below.
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+' && c != 'e' &&
        c != 'E')
      return std::nullopt;
  }
  Floating value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only `a` is lowered, so `b` must be given in lower case.
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

template <class Floating>
std::string FormatFloating(Floating value) {
  char text[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same value, so
  // the float 0.1 gives "0.1" and not its longer double expansion.
  auto [end, error] = std::to_chars(text, text + sizeof(text), value);
  if (error != std::errc()) return "0";
  return std::string(text, end);
}

}  // namespace

std::optional<std::int32_t> NumberText::ParseInt32(std::string_view text) {
  return ParseInteger<std::int32_t>(text);
}

std::optional<std::int64_t> NumberText::ParseInt64(std::string_view text) {
  return ParseInteger<std::int64_t>(text);
}

std::optional<float> NumberText::ParseFloat(std::string_view text) {
  return ParseFloating<float>(text);
}

std::optional<double> NumberText::ParseDouble(std::string_view text) {
  return ParseFloating<double>(text);
}

std::optional<bool> NumberText::ParseBool(std::string_view text) {
  text = Trimmed(text);
  // Only the two words count; "1", "0" and empty text give nothing.
  if (EqualsIgnoringCase(text, "true")) return true;
  if (EqualsIgnoringCase(text, "false")) return false;
  return std::nullopt;
}

std::string NumberText::Format(float value) {
  return FormatFloating(value);
}

std::string NumberText::Format(double value) {
  return FormatFloating(value);
}

}  // namespace ZintarGM
