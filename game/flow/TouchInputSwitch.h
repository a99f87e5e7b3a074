// Turns the touch input controller's handling on once a level is initialized. The controller lives
// in the play code; it installs its switch here when it is created, so the level flow does not
// reach into it.
#pragma once

#include <functional>

class TouchInputSwitch {
 public:
  static void Install(std::function<void()> activate);
  static void Clear();
  static void Activate();
};
