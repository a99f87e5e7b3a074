// Fitting the portrait picture into a window of any shape: the largest rectangle of the picture's
// aspect, centred, with bars on the two other sides.
#pragma once

#include "platform/core/Math.h"

namespace platform {

// A rectangle of whole pixels, origin at the bottom-left (as GL viewports are).
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const PixelRect&) const = default;
};

// The picture inside a drawable area of the given size; at least 1 x 1.
PixelRect Letterbox(int drawableWidth, int drawableHeight, int aspectWidth, int aspectHeight);

// A point in window coordinates (top-left origin, window units) to picture pixels with a bottom-left
// origin. `pixelsPerUnit` is drawable pixels per window unit (2 on a high-DPI display). Points on the
// bars map outside [0, width) x [0, height).
Vec2 WindowToPicture(Vec2 windowPoint, float pixelsPerUnit, int drawableHeight, const PixelRect& picture);

}  // namespace platform
