#include "Font.h"

#include <algorithm>
#include <optional>

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include "platform/core/FileContents.h"
#include "platform/log/Log.h"

namespace platform {
namespace {

constexpr int kAtlasWidth = 1024;
constexpr int kAtlasHeight = 512;
constexpr int kFirstCodepoint = 32;
// Covers 32 to 255, which makes 224 glyphs.
constexpr int kCodepointCount = 256 - kFirstCodepoint;

// The atlas before its unused rows are cut off, and what the packing left of each glyph.
struct Baked {
  Image atlas;
  std::vector<stbtt_packedchar> packed;
  float ascent = 0.0f, lineHeight = 0.0f;  // baked pixels
};

// Reads the face and packs its glyphs into a coverage atlas, cut below the lowest glyph (the packer
// fills it from the top, so most of its rows stay empty: half of Latin-1 at this height uses about a
// third of them). false, with an Error line, when the file cannot be read or baked.
bool Bake(const std::string& path, Baked& baked) {
  std::string reason;
  const std::optional<std::string> contents = ReadFileContents(path, reason);
  if (!contents) {
    Log::Error("Cannot read font " + path + ": " + reason);
    return false;
  }
  const auto* data = reinterpret_cast<const unsigned char*>(contents->data());
  stbtt_fontinfo info;
  if (contents->empty() || !stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0))) {
    Log::Error("Cannot read font " + path + ": not a font file");
    return false;
  }
  std::vector<unsigned char> coverage(static_cast<size_t>(kAtlasWidth) * kAtlasHeight);
  baked.packed.assign(kCodepointCount, stbtt_packedchar{});
  stbtt_pack_context pack;
  if (!stbtt_PackBegin(&pack, coverage.data(), kAtlasWidth, kAtlasHeight, 0, 1, nullptr)) {
    Log::Error("Cannot bake font " + path);
    return false;
  }
  const int packedAll = stbtt_PackFontRange(&pack, data, 0, Font::kBakedPixelHeight, kFirstCodepoint,
                                            kCodepointCount, baked.packed.data());
  stbtt_PackEnd(&pack);
  if (!packedAll) Log::Warning("Font " + path + ": some glyphs did not fit the atlas");

  // One empty row stays below the lowest glyph, so filtering at its edge reads blank coverage as before.
  int used = 1;
  for (const stbtt_packedchar& c : baked.packed) used = std::max(used, c.y1 + 1);
  used = std::min(used, kAtlasHeight);
  coverage.resize(static_cast<size_t>(kAtlasWidth) * used);
  coverage.shrink_to_fit();
  baked.atlas.width = kAtlasWidth;
  baked.atlas.height = used;
  baked.atlas.format = PixelFormat::Coverage8;
  baked.atlas.pixels = std::move(coverage);

  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
  const float scale = stbtt_ScaleForPixelHeight(&info, Font::kBakedPixelHeight);
  baked.ascent = ascent * scale;
  baked.lineHeight = (ascent - descent + lineGap) * scale;
  return true;
}

}  // namespace

std::unique_ptr<Font> Font::Load(const std::string& path) {
  Baked baked;
  if (!Bake(path, baked)) return nullptr;
  std::unique_ptr<Font> font(new Font());
  const float width = static_cast<float>(baked.atlas.width), height = static_cast<float>(baked.atlas.height);
  font->_glyphs.resize(256);
  for (int i = 0; i < kCodepointCount; ++i) {
    const stbtt_packedchar& c = baked.packed[i];
    Glyph& glyph = font->_glyphs[kFirstCodepoint + i];
    glyph.min = {c.xoff, -c.yoff2};
    glyph.max = {c.xoff2, -c.yoff};
    glyph.uvMin = {c.x0 / width, c.y1 / height};
    glyph.uvMax = {c.x1 / width, c.y0 / height};
    glyph.advance = c.xadvance;
  }
  font->_ascent = baked.ascent;
  font->_lineHeight = baked.lineHeight;
  auto atlas = std::make_shared<Image>(std::move(baked.atlas));
  // Baked again from the file when a renderer needs the pixels after letting them go.
  atlas->remake = [path](Image& again) {
    Baked rebaked;
    if (!Bake(path, rebaked)) return false;
    again = std::move(rebaked.atlas);
    return true;
  };
  font->_atlas = std::move(atlas);
  return font;
}

const Font* Font::Get(bool bold) {
  // Each face is loaded once, on the first call, and a failed load is not tried again.
  static const std::unique_ptr<Font> regular = Load(kRegularPath);
  static const std::unique_ptr<Font> boldFace = Load(kBoldPath);
  const Font* face = bold ? boldFace.get() : regular.get();
  // A missing bold face falls back to the regular one; the result is null only when the regular
  // face is missing as well.
  return face ? face : regular.get();
}

const Font::Glyph& Font::GlyphOf(std::uint32_t codepoint) const {
  if (codepoint < static_cast<std::uint32_t>(kFirstCodepoint) || codepoint >= _glyphs.size()) codepoint = '?';
  return _glyphs[codepoint];
}

float Font::LineWidth(std::string_view line) const {
  float width = 0.0f;
  for (std::uint32_t codepoint : Decode(line)) width += GlyphOf(codepoint).advance;
  return width;
}

std::vector<std::uint32_t> Font::Decode(std::string_view text) {
  std::vector<std::uint32_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = lead < 0x80           ? 0
                : (lead >> 5) == 0x6  ? 1
                : (lead >> 4) == 0xE  ? 2
                : (lead >> 3) == 0x1E ? 3
                                      : -1;
    // A stray continuation byte, or a sequence cut off by the end of the text, costs one byte and
    // gives one '?'.
    if (extra < 0 || i + extra >= text.size()) {
      out.push_back('?');
      ++i;
      continue;
    }
    // The mask strips the length bits from the lead byte. For C3 A9, C3 & 1F is 3, and (3 << 6) |
    // 29 gives E9.
    std::uint32_t codepoint = extra == 0 ? lead : lead & (0x3F >> extra);
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      codepoint = (codepoint << 6) | (next & 0x3F);
    }
    if (!valid) {
      out.push_back('?');
      // Only the lead byte is skipped, so a valid character right after a broken sequence is still
      // decoded.
      ++i;
      continue;
    }
    out.push_back(codepoint);
    i += extra + 1;
  }
  return out;
}

}  // namespace platform
