// Entry point on an action that forwards to the routine manager: the action after `time` seconds of
// real time, registered under `key` when one is given.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "gm/routines/CoroutineController.h"

namespace ZintarCoroutine {

class ActionExtensions {
 public:
  static void DoAfterGivenTime(std::function<void()> action, float time,
                               std::optional<std::string> key = std::nullopt) {
    CoroutineController::DoAfterGivenTime(time, std::move(action), std::move(key), false, true);
  }
};

}  // namespace ZintarCoroutine
