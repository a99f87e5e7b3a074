// A TrueType font baked once into a glyph atlas (Latin-1) at a fixed pixel height and scaled when
// drawn. The atlas is white with the glyph coverage in alpha, so it tints like any sprite, and holds
// only the rows the glyphs use; once a renderer has it as a texture its pixels are let go, and baked
// again from the file if a renderer needs them anew.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Image.h"

namespace platform {

class Font {
 public:
  static constexpr float kBakedPixelHeight = 48.0f;
  static constexpr const char* kRegularPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

  struct Glyph {
    Vec2 min{0.0f}, max{0.0f};  // baked pixels from the pen position on the baseline, y up
    Vec2 uvMin{0.0f}, uvMax{0.0f};
    float advance = 0.0f;
  };

  // The shared regular or bold face; null when its file cannot be read (reported once).
  static const Font* Get(bool bold);
  // Loads a face from a file; null (and an Error line) when it cannot be read or baked.
  static std::unique_ptr<Font> Load(const std::string& path);

  const std::shared_ptr<const Image>& Atlas() const { return _atlas; }
  // The glyph of a code point; '?' stands in for one the atlas lacks.
  const Glyph& GlyphOf(std::uint32_t codepoint) const;
  float Ascent() const { return _ascent; }  // baked pixels
  float LineHeight() const { return _lineHeight; }
  // Width of one line of UTF-8 text in baked pixels.
  float LineWidth(std::string_view line) const;

  // UTF-8 to code points; a malformed byte reads as '?'.
  static std::vector<std::uint32_t> Decode(std::string_view text);

 private:
  Font() = default;
  std::shared_ptr<const Image> _atlas;
  std::vector<Glyph> _glyphs;  // index = code point, 0..255
  float _ascent = 0.0f;
  float _lineHeight = 0.0f;
};

}  // namespace platform
