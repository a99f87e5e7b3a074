// A tap hint: the hand pulses to and fro until the first pointer down.
#pragma once

#include <string>

#include "game/ui/Tutorial.h"
#include "platform/core/Math.h"

class TapTutorial : public Tutorial {
 public:
  void Animate(std::string text, float speedMultiplier) override;
  void PointerDown();

 private:
  const platform::Vec3 _initialScale{1.0f, 1.0f, 1.0f};
};
