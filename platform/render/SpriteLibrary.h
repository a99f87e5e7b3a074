// Sprites by name: a few drawn by code ("white", "circle", "rounded", "soft", "ring", "star", "rays",
// "arrow") and the rest read from
// content/sprites/NAME.png on first use and kept. A renderer lets a kept sprite's pixels go once they
// are a texture; the sprite is drawn or decoded again if one needs them anew (Image::remake). An
// unknown or unreadable sprite is reported once and drawn as "white", so a content mistake shows as a
// plain patch instead of stopping the frame.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/render/Image.h"

namespace platform {

class SpriteLibrary {
 public:
  static constexpr std::string_view kWhite = "white";
  // The rounded panel's corner radius in its pixels: its nine-slice border.
  static constexpr int kRoundedBorder = 16;

  // Never null. An empty name is "white".
  static std::shared_ptr<const Image> Get(std::string_view name);
  // True when every pixel of the sprite is fully opaque (so a quad of it hides what lies beneath).
  static bool IsOpaque(std::string_view name);
  // Registers a sprite made at run time (replacing one of the same name).
  static void Add(std::string name, std::shared_ptr<const Image> image);
  static void Clear();  // drops loaded sprites (tests); the built-in ones come back on use
};

}  // namespace platform
