/*
 * Fits a picture of a given aspect ratio into a drawable area, centred with bars on two sides, and
 * maps window points into that picture. The rectangle from the first function is what the second
 * subtracts, so both must be given the same drawable height.
 */
#include "platform/render/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace platform {

// A drawable of 1920 by 1080 with aspect 4:3 compares 5760 with 4320, so the height stays 1080,
// the width becomes 1440 and x is 240. A zero or negative aspect fills the whole drawable.
PixelRect Letterbox(int drawableWidth, int drawableHeight, int aspectWidth, int aspectHeight) {
  drawableWidth = std::max(1, drawableWidth);
  drawableHeight = std::max(1, drawableHeight);
  if (aspectWidth <= 0 || aspectHeight <= 0) return {0, 0, drawableWidth, drawableHeight};
  // Compare drawableWidth / drawableHeight with aspectWidth / aspectHeight without rounding.
  const long long wide = static_cast<long long>(drawableWidth) * aspectHeight;
  const long long tall = static_cast<long long>(drawableHeight) * aspectWidth;
  PixelRect rect;
  if (wide > tall) {  // wider than the picture: bars left and right
    rect.height = drawableHeight;
    rect.width = std::max(
        1, static_cast<int>(std::lround(static_cast<double>(drawableHeight) * aspectWidth / aspectHeight)));
  } else {  // taller (or the same): bars top and bottom
    rect.width = drawableWidth;
    rect.height = std::max(
        1, static_cast<int>(std::lround(static_cast<double>(drawableWidth) * aspectHeight / aspectWidth)));
  }
  rect.width = std::min(rect.width, drawableWidth);
  rect.height = std::min(rect.height, drawableHeight);
  // An odd remainder rounds down, so 5 spare pixels leave 2 before the picture and 3 after it.
  rect.x = (drawableWidth - rect.width) / 2;
  rect.y = (drawableHeight - rect.height) / 2;
  return rect;
}

// Window y runs down and picture y runs up. At 2 pixels per unit and height 1080, point (200, 100)
// becomes (400, 880), then (160, 880) for a picture at x 240. Points over the bars are not clamped
// and fall outside the picture's size.
Vec2 WindowToPicture(Vec2 windowPoint, float pixelsPerUnit, int drawableHeight, const PixelRect& picture) {
  const Vec2 drawable = windowPoint * pixelsPerUnit;
  const float fromBottom = static_cast<float>(drawableHeight) - drawable.y;
  return {drawable.x - static_cast<float>(picture.x), fromBottom - static_cast<float>(picture.y)};
}

}  // namespace platform
