#include "game/flow/TouchInputSwitch.h"

#include <utility>

namespace {

std::function<void()>& Installed() {
  static std::function<void()> activate;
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
  if (Installed()) Installed()();
}
