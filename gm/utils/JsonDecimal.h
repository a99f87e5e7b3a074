// Decimal to binary conversion for the reader's numbers, from the digits it has already scanned.
#pragma once

#include <cstdint>

namespace ZintarUtils::json_decimal {

// The double nearest to digits × 10^exponent (ties to even), for up to 19 significant digits held
// exactly in `digits`. False when the quick paths cannot decide, or when the result would not be a
// normal finite double (zero digits excepted): the caller then converts the text itself, so that
// every answer is the correctly rounded one.
bool ToDouble(std::uint64_t digits, int exponent, bool negative, double& value);

}  // namespace ZintarUtils::json_decimal
