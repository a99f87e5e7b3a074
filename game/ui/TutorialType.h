// The kinds of hint a tutorial can show.
#pragma once

#include <cstdint>

enum class TutorialType : std::int32_t {
  Tap = 0,
  Drag = 1,
  Hold = 2,
  Swipe = 3,
  DrawToRight = 4,
  DrawToLeft = 5,
};
