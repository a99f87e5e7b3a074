// Culture-independent decimal text of a number: the shortest digits that read back as the same
// value, with a point ("0.1", "4.99", "12").
#pragma once

#include <charconv>
#include <string>

namespace ZintarGM {

inline std::string DecimalText(double value) {
  char digits[64];
  const auto written = std::to_chars(digits, digits + sizeof(digits), value);
  return std::string(digits, written.ptr);
}

}  // namespace ZintarGM
