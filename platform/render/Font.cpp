/*
 * Bakes a TrueType file into a single-channel atlas with stb_truetype and answers glyph and line
 * measurements from it. Load rasterizes the code points, converts stb's y-down boxes to y-up
 * glyphs and scales the font's metrics to the baked height; Get keeps the two shared faces. Text
 * goes through Decode to code points and then through GlyphOf, which always yields a glyph, so
 * LineWidth has no missing-glyph case.
 */
#include "Font.h"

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

}  // namespace

std::unique_ptr<Font> Font::Load(const std::string& path) {
  std::string reason;
  const std::optional<std::string> contents = ReadFileContents(path, reason);
  if (!contents) {
    Log::Error("Cannot read font " + path + ": " + reason);
    return nullptr;
  }
  // stbtt_fontinfo points into this buffer instead of copying it, so it has to live until the last
  // metrics call below.
  const std::vector<unsigned char> data(contents->begin(), contents->end());
  stbtt_fontinfo info;
  if (data.empty() || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
    Log::Error("Cannot read font " + path + ": not a font file");
    return nullptr;
  }
  std::vector<unsigned char> coverage(static_cast<size_t>(kAtlasWidth) * kAtlasHeight);
  std::vector<stbtt_packedchar> packed(kCodepointCount);
  stbtt_pack_context pack;
  // One texel of padding keeps linear filtering from picking up a neighbouring glyph.
  if (!stbtt_PackBegin(&pack, coverage.data(), kAtlasWidth, kAtlasHeight, 0, 1, nullptr)) {
    Log::Error("Cannot bake font " + path);
    return nullptr;
  }
  const int packedAll = stbtt_PackFontRange(&pack, data.data(), 0, kBakedPixelHeight, kFirstCodepoint,
                                            kCodepointCount, packed.data());
  stbtt_PackEnd(&pack);
  if (!packedAll) Log::Warning("Font " + path + ": some glyphs did not fit the atlas");

  // make_unique cannot reach the private constructor.
  std::unique_ptr<Font> font(new Font());
  auto atlas = std::make_shared<Image>();
  atlas->width = kAtlasWidth;
  atlas->height = kAtlasHeight;
  atlas->format = PixelFormat::Coverage8;
  atlas->pixels = std::move(coverage);
  font->_atlas = std::move(atlas);
  // Indexed directly by code point; entries below 32 stay empty and GlyphOf does not return them.
  font->_glyphs.resize(256);
  for (int i = 0; i < kCodepointCount; ++i) {
    const stbtt_packedchar& c = packed[i];
    Glyph& glyph = font->_glyphs[kFirstCodepoint + i];
    // stb measures y downwards from the baseline, so the bottom edge yoff2 becomes the minimum
    // once negated. The v coordinates swap to match: uvMin takes y1, the lower edge in the atlas.
    glyph.min = {c.xoff, -c.yoff2};
    glyph.max = {c.xoff2, -c.yoff};
    glyph.uvMin = {c.x0 / static_cast<float>(kAtlasWidth), c.y1 / static_cast<float>(kAtlasHeight)};
    glyph.uvMax = {c.x1 / static_cast<float>(kAtlasWidth), c.y0 / static_cast<float>(kAtlasHeight)};
    glyph.advance = c.xadvance;
  }
  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
  const float scale = stbtt_ScaleForPixelHeight(&info, kBakedPixelHeight);
  font->_ascent = ascent * scale;
  // descent is normally negative, so subtracting it adds the depth below the baseline: 900, -200
  // and 50 give 1150 font units before scaling.
  font->_lineHeight = (ascent - descent + lineGap) * scale;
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
