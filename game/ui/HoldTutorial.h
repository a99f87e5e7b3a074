// A press-and-hold hint: the hand presses down, the press point swells, both come back; it ends on
// the first pointer down. The speed multiplier of Play shortens the cycle.
#pragma once

#include <functional>
#include <string>

#include "game/ui/Tutorial.h"
#include "platform/core/Math.h"
#include "platform/ui/UiRect.h"

class HoldTutorial : public Tutorial {
 public:
  platform::Ref<platform::ui::UiRect> holdPoint;

  void Animate(std::string text, float speedMultiplier) override;
  void PointerDown();

 private:
  const platform::Vec3 _initialScale{1.0f, 1.0f, 1.0f};
};
