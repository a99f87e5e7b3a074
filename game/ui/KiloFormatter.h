// The short form of coin amounts on screen: small amounts in digits with "." between thousands
// (1.234), larger ones cut (not rounded) to one decimal with a size letter (12.5K, 3M, 2.1B, 4T).
#pragma once

#include <cstdint>
#include <string>

class KiloFormatter {
 public:
  // Up to B.
  static std::string KiloFormat(std::int32_t num);
  // The same, with T from one trillion on.
  static std::string KiloFormat(std::int64_t num);
};
