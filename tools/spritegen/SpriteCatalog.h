// Every sprite the game ships: its file name, pixel size, nine-slice border and how to draw it. The
// table is the one source of truth for the PNG files and for content/sprites/README.md.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/spritegen/Canvas.h"

namespace spritegen {

// Border widths in the sprite's pixels, in the interface's order: left, bottom, right, top.
struct NineSlice {
  int left = 0;
  int bottom = 0;
  int right = 0;
  int top = 0;
};

struct SpriteSpec {
  std::string_view name;  // the file is NAME.png
  int width = 0;
  int height = 0;
  Vec2 designSize;  // zero: one design unit per pixel
  std::optional<NineSlice> border;
  std::string_view note;  // what it shows and how the interface uses it
  void (*draw)(Canvas& canvas) = nullptr;
};

const std::vector<SpriteSpec>& SpriteCatalog();
const SpriteSpec* FindSprite(std::string_view name);  // null when unknown

Canvas Render(const SpriteSpec& item, Canvas::Sampling sampling = Canvas::Sampling::Adaptive);

// The hand sprite's fingertip in its pixels (x from the left, y from the top): the point that traces
// the hint path.
Vec2 HandFingertip();

}  // namespace spritegen
