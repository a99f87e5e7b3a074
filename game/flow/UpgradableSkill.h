// One level of an upgrade table: entry i describes level i + 1. `price` is what reaching that level
// costs (entry 0 is never charged); `coef` is the effect while at that level.
#pragma once

#include <cstdint>

struct UpgradableSkill {
  std::int32_t price = 0;
  float coef = 0.0f;
};
