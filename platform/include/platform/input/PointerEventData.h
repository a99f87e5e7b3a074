// One pointer notification: which pointer, where it is now and where it went down.
// Positions are screen pixels with the origin at the bottom-left corner, y up.
#pragma once

#include "platform/core/Math.h"

namespace platform {

struct PointerEventData {
  static constexpr int kMousePointerId = -1;

  int pointerId = kMousePointerId;  // -1 the mouse, 0 and up the touches
  Vec2 position{0.0f};
  Vec2 pressPosition{0.0f};
  Vec2 delta{0.0f};  // since the previous notification of this pointer
  bool dragging = false;
};

}  // namespace platform
