/*
 * Keeps one replaceable callback for Activate to run.
 */
#include "game/flow/TouchInputSwitch.h"

#include <utility>

#include "game/common/GameStateOrder.h"
#include "platform/state/ProcessState.h"

namespace {

std::function<void()>& Installed() {
  // Built on first use, which also registers Clear as the process-state reset.
  static std::function<void()> activate = [] {
    platform::ProcessState::Register(
        {"game.touch-input-switch", kGameSeamsStateOrder, [] { TouchInputSwitch::Clear(); }});
    return std::function<void()>();
  }();
  return activate;
}

}  // namespace

void TouchInputSwitch::Install(std::function<void()> activate) {
  Installed() = std::move(activate);
}
void TouchInputSwitch::Clear() {
  Installed() = nullptr;
}
void TouchInputSwitch::Activate() {
  // Calling an empty std::function would throw, so nothing happens until a callback is installed.
  if (Installed()) Installed()();
}
