// Numbers and switches read from and written as text, independent of the device's locale: what the
// client does with values that arrive as JSON numbers or as texts of numbers.
//
// Reading allows blanks around the text and a leading sign; integers are plain digits (no point, no
// exponent) in the type's range; floats are digits with an optional point and exponent; booleans are
// the words true and false in any letter case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ZintarGM {

class NumberText {
 public:
  static std::optional<std::int32_t> ParseInt32(std::string_view text);
  static std::optional<std::int64_t> ParseInt64(std::string_view text);
  static std::optional<float> ParseFloat(std::string_view text);
  static std::optional<double> ParseDouble(std::string_view text);
  static std::optional<bool> ParseBool(std::string_view text);

  // The shortest text that reads back as the same number: "1.2", "0.6666667", "1e+20".
  static std::string Format(float value);
  static std::string Format(double value);
};

}  // namespace ZintarGM
