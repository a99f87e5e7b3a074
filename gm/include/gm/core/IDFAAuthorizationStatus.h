// The operating system's answer about advertising tracking. Only iOS asks the user; everywhere else
// it is NotNecessary.
#pragma once

#include <cstdint>

namespace ZintarGM::Models {

enum class IDFAAuthorizationStatus : std::int32_t {
  NotNecessary = -1,
  NotDetermined = 0,
  Restricted = 1,
  Denied = 2,
  Authorized = 3,
};

}  // namespace ZintarGM::Models
