/*
 * Turns quads, panels and text into one list of coloured, textured vertices plus a list of
 * commands, each spanning a run of vertices that share a texture. Shapes are cut into triangles
 * and appended in call order, so that order is the draw order. The batch also remembers the last
 * shape known to hide the whole screen, which lets it count only the draw calls that still matter.
 * A fader request is merely stored until Finish appends it, so Finish has to come after all other
 * drawing, and Clear before the batch is filled anew.
 */
#include "platform/render/UiBatch.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include <glm/gtc/constants.hpp>

#include "Font.h"
#include "SpriteLibrary.h"
#include "platform/scene3d/Screen.h"

namespace platform {
namespace {

constexpr int kRadialSegments = 64;

// With y pointing up, positive degrees turn counter-clockwise: (1, 0) about the origin by 90
// becomes (0, 1). Zero degrees returns the point exactly, without rounding.
Vec2 Rotate(Vec2 point, Vec2 pivot, float degrees) {
  if (degrees == 0.0f) return point;
  const float radians = glm::radians(degrees);
  const float c = std::cos(radians), s = std::sin(radians);
  const Vec2 d = point - pivot;
  return pivot + Vec2{d.x * c - d.y * s, d.x * s + d.y * c};
}

// getline reports no empty line after a final newline, so it is added by hand: "a\n" gives two
// lines and an empty string gives one. Drawing and measuring both split here, so they agree on the
// block height.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream stream(text);
  while (std::getline(stream, line)) lines.push_back(line);
  if (text.empty() || text.back() == '\n') lines.emplace_back();
  return lines;
}

// Where a ray from the centre at `angle` (clockwise from up) leaves a rectangle of half size `half`.
Vec2 RectBoundary(float angle, Vec2 half) {
  const Vec2 direction{std::sin(angle), std::cos(angle)};
  // The nearer edge wins. With half (50, 20) at 45 degrees, tx is about 70.7 and ty about 28.3, so
  // the ray leaves through the top edge at (20, 20). A ray parallel to an edge pair gets a huge
  // distance instead of a division by zero.
  const float tx = std::abs(direction.x) > 1e-6f ? half.x / std::abs(direction.x) : 1e30f;
  const float ty = std::abs(direction.y) > 1e-6f ? half.y / std::abs(direction.y) : 1e30f;
  return direction * std::min(tx, ty);
}

}  // namespace

Event<UiBatch&>& UiBatch::Collect() {
  static Event<UiBatch&> event;
  return event;
}

void UiBatch::Triangle(const std::shared_ptr<const Image>& texture, const UiVertex& a, const UiVertex& b,
                       const UiVertex& c) {
  // Only the last command may grow, which preserves draw order: textures A, B, A make three
  // commands, not two. The start index is read before the vertices go in, so the commands cover
  // the vertex list without gaps.
  if (_commands.empty() || _commands.back().texture != texture) {
    _commands.push_back({texture, _vertices.size(), 0});
  }
  _vertices.insert(_vertices.end(), {a, b, c});
  _commands.back().vertexCount += 3;
}

void UiBatch::Rect(const std::shared_ptr<const Image>& texture, Vec2 min, Vec2 max, Vec2 uvBottomLeft,
                   Vec2 uvTopRight, Color color, Vec2 pivot, float rotation) {
  // Empty and inverted rectangles add no vertices. Bars filled to 0 and collapsed panel slices
  // rely on this.
  if (max.x <= min.x || max.y <= min.y) return;
  const UiVertex bl{Rotate(min, pivot, rotation), uvBottomLeft, color};
  const UiVertex br{Rotate({max.x, min.y}, pivot, rotation), {uvTopRight.x, uvBottomLeft.y}, color};
  const UiVertex tr{Rotate(max, pivot, rotation), uvTopRight, color};
  const UiVertex tl{Rotate({min.x, max.y}, pivot, rotation), {uvBottomLeft.x, uvTopRight.y}, color};
  Triangle(texture, bl, br, tr);
  Triangle(texture, bl, tr, tl);
}

void UiBatch::Quad(const UiQuad& quad) {
  if (quad.color.a <= 0.0f) return;
  const auto texture = SpriteLibrary::Get(quad.sprite);
  const Vec2 half = quad.size * 0.5f;
  Vec2 min = quad.center - half, max = quad.center + half;
  // Image rows run top to bottom, so the bottom edge of a sprite is v = 1.
  Vec2 uvBottomLeft{0.0f, 1.0f}, uvTopRight{1.0f, 0.0f};
  const float fill = std::clamp(quad.fillAmount, 0.0f, 1.0f);
  // A fill cuts position and texture coordinate by the same share, so the image is cropped, not
  // squeezed. A bar from x = 0 to 200 filled to 0.25 spans 0 to 50 with u from 0 to 0.25; from the
  // end it spans 150 to 200 with u from 0.75 to 1.
  switch (quad.fillMethod) {
    case FillMethod::None:
      break;
    case FillMethod::Horizontal:
      if (quad.fillFromEnd) {
        min.x = max.x - quad.size.x * fill;
        uvBottomLeft.x = 1.0f - fill;
      } else {
        max.x = min.x + quad.size.x * fill;
        uvTopRight.x = fill;
      }
      break;
    case FillMethod::Vertical:
      if (quad.fillFromEnd) {
        min.y = max.y - quad.size.y * fill;
        // v runs downwards, so the lower edge of a top piece of height `fill` lies at v = fill.
        uvBottomLeft.y = fill;
      } else {
        max.y = min.y + quad.size.y * fill;
        uvTopRight.y = 1.0f - fill;
      }
      break;
    case FillMethod::Radial360:
      RadialFill(texture, quad);
      return;
  }
  Rect(texture, min, max, uvBottomLeft, uvTopRight, quad.color, quad.center, quad.rotation);
  // Runs after Rect because NoteCover counts back from the end of the vertex list. The trimmed min
  // and max are passed, so a partly filled quad is judged by what it really covers. Rotated and
  // radial quads are not considered.
  if (quad.rotation == 0.0f && SpriteLibrary::IsOpaque(quad.sprite)) NoteCover(min, max, quad.color.a);
}

void UiBatch::NoteCover(Vec2 min, Vec2 max, float alpha) {
  // Anything translucent, or leaving even one screen edge free, lets earlier shapes show through
  // and does not count as a cover.
  if (alpha < 1.0f || min.x > 0.0f || min.y > 0.0f || max.x < static_cast<float>(Screen::Width()) ||
      max.y < static_cast<float>(Screen::Height())) {
    return;
  }
  _covered = true;
  _firstVisibleVertex = _vertices.size() - 6;  // the cover's own two triangles
}

size_t UiBatch::VisibleDrawCalls() const {
  return static_cast<size_t>(
      std::count_if(_commands.begin(), _commands.end(), [this](const UiCommand& command) {
        // A command that straddles the cover still counts. If the cover starts at vertex 6 and
        // shares a command spanning 0 to 11, then 12 > 6 keeps it, while a command ending at 6 is
        // left out.
        return command.firstVertex + command.vertexCount > _firstVisibleVertex;
      }));
}

void UiBatch::RadialFill(const std::shared_ptr<const Image>& texture, const UiQuad& quad) {
  const float fill = std::clamp(quad.fillAmount, 0.0f, 1.0f);
  // An empty fill has to stop here, since all samples would fall on the same angle.
  if (fill <= 0.0f) return;
  const Vec2 half = quad.size * 0.5f;
  const float end = glm::two_pi<float>() * fill;
  std::vector<float> angles;
  // The samples divide the filled part, not the full circle, so the last one lands on the fill's
  // edge: at 0.25 they run from 0 to 90 degrees.
  for (int i = 0; i <= kRadialSegments; ++i) angles.push_back(end * static_cast<float>(i) / kRadialSegments);
  // The corners must be samples, or the wedges would cut them off.
  const float corner = std::atan2(half.x, half.y);
  for (float a :
       {corner, glm::pi<float>() - corner, glm::pi<float>() + corner, glm::two_pi<float>() - corner}) {
    if (a < end) angles.push_back(a);
  }
  // Corners were appended out of order, and the wedges below join neighbouring angles. For a
  // square filled to 0.25, only the 45 degree corner is added.
  std::sort(angles.begin(), angles.end());
  auto vertexAt = [&](Vec2 local) {
    const Vec2 uv{(local.x + half.x) / (2.0f * half.x), 1.0f - (local.y + half.y) / (2.0f * half.y)};
    return UiVertex{Rotate(quad.center + local, quad.center, quad.rotation), uv, quad.color};
  };
  const UiVertex centre = vertexAt({0.0f, 0.0f});
  for (size_t i = 0; i + 1 < angles.size(); ++i) {
    // A corner may coincide with a regular sample; the wedge between them would have no area.
    if (angles[i + 1] - angles[i] < 1e-6f) continue;
    Triangle(texture, centre, vertexAt(RectBoundary(angles[i], half)),
             vertexAt(RectBoundary(angles[i + 1], half)));
  }
}

void UiBatch::NineSlice(const UiNineSlice& panel) {
  if (panel.color.a <= 0.0f) return;
  const auto texture = SpriteLibrary::Get(panel.sprite);
  const Vec2 imageSize{static_cast<float>(texture->width), static_cast<float>(texture->height)};
  // Borders in screen pixels, shrunk together when the panel is smaller than its borders.
  Vec4 border = glm::max(panel.border, Vec4{0.0f}) * panel.borderScale;
  // Both borders of an axis shrink by one factor, keeping their proportion. Borders of 30 and 30
  // on a panel 40 wide are scaled by 40/60 to 20 each, which leaves the middle column empty.
  const float shrinkX = border.x + border.z > panel.size.x ? panel.size.x / (border.x + border.z) : 1.0f;
  const float shrinkY = border.y + border.w > panel.size.y ? panel.size.y / (border.y + border.w) : 1.0f;
  border.x *= shrinkX;
  border.z *= shrinkX;
  border.y *= shrinkY;
  border.w *= shrinkY;
  const Vec2 min = panel.center - panel.size * 0.5f, max = panel.center + panel.size * 0.5f;
  const float xs[4] = {min.x, min.x + border.x, max.x - border.z, max.x};
  const float ys[4] = {min.y, min.y + border.y, max.y - border.w, max.y};
  // Texture cuts use the unscaled border in image pixels, so scaling or shrinking changes the size
  // on screen but not which part of the image a slice shows.
  const float us[4] = {0.0f, panel.border.x / imageSize.x, 1.0f - panel.border.z / imageSize.x, 1.0f};
  const float vs[4] = {1.0f, 1.0f - panel.border.y / imageSize.y, panel.border.w / imageSize.y, 0.0f};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      // All slices turn about the panel's centre, not their own, so they stay joined when rotated.
      Rect(texture, {xs[column], ys[row]}, {xs[column + 1], ys[row + 1]}, {us[column], vs[row]},
           {us[column + 1], vs[row + 1]}, panel.color, panel.center, panel.rotation);
    }
  }
}

void UiBatch::Text(const UiText& text) {
  if (text.text.empty() || text.fontSize <= 0.0f) return;
  // Passes are appended back to front: shadow, outline, then the text itself. Each lays out the
  // full text again, so shadow and outline together make ten passes.
  if (text.shadowOffset != Vec2{0.0f} && text.shadowColor.a > 0.0f) {
    TextPass(text, text.shadowOffset, text.shadowColor);
  }
  if (text.outlineWidth > 0.0f && text.outlineColor.a > 0.0f) {
    // The diagonal copies are shortened so that all eight lie at the same distance: a width of 2
    // gives about 1.41 along each axis.
    const float w = text.outlineWidth, d = w * 0.7071f;
    for (Vec2 offset : {Vec2{w, 0}, Vec2{-w, 0}, Vec2{0, w}, Vec2{0, -w}, Vec2{d, d}, Vec2{-d, d},
                        Vec2{d, -d}, Vec2{-d, -d}}) {
      TextPass(text, offset, text.outlineColor);
    }
  }
  if (text.color.a > 0.0f) TextPass(text, Vec2{0.0f}, text.color);
}

void UiBatch::TextPass(const UiText& text, Vec2 offset, Color color) {
  const Font* font = Font::Get(text.bold);
  if (!font) return;
  // Font metrics are in baked pixels, and this factor brings them to the requested size.
  const float scale = text.fontSize / Font::kBakedPixelHeight;
  const std::vector<std::string> lines = SplitLines(text.text);
  const float lineHeight = font->LineHeight() * scale;
  const float blockHeight = lineHeight * static_cast<float>(lines.size());
  const Vec2 half = text.size * 0.5f;
  // Starts from the middle alignment. Two lines of height 20 centred on y = 100 put the top at
  // 120. The text box serves only for alignment; longer text runs past it.
  float top = text.center.y + blockHeight * 0.5f;
  if (text.verticalAlign == TextVerticalAlign::Top) top = text.center.y + half.y;
  if (text.verticalAlign == TextVerticalAlign::Bottom) top = text.center.y - half.y + blockHeight;
  float baseline = top - font->Ascent() * scale;
  for (const std::string& line : lines) {
    const float width = font->LineWidth(line) * scale;
    float penX = text.center.x - width * 0.5f;
    if (text.align == TextAlign::Left) penX = text.center.x - half.x;
    if (text.align == TextAlign::Right) penX = text.center.x + half.x - width;
    for (std::uint32_t codepoint : Font::Decode(line)) {
      const Font::Glyph& glyph = font->GlyphOf(codepoint);
      // The offset is added before Rect rotates about the text's centre, so shadow and outline
      // turn along with the text.
      const Vec2 pen{penX + offset.x, baseline + offset.y};
      Rect(font->Atlas(), pen + glyph.min * scale, pen + glyph.max * scale, glyph.uvMin, glyph.uvMax, color,
           text.center, text.rotation);
      penX += glyph.advance * scale;
    }
    baseline -= lineHeight;
  }
}

// Uses the same scale and line splitting as TextPass. The width is that of the widest line, and
// empty text or a missing font measures zero.
Vec2 UiBatch::MeasureText(const std::string& text, float fontSize, bool bold) {
  const Font* font = Font::Get(bold);
  if (!font || text.empty()) return Vec2{0.0f};
  const float scale = fontSize / Font::kBakedPixelHeight;
  const std::vector<std::string> lines = SplitLines(text);
  float width = 0.0f;
  for (const std::string& line : lines) width = std::max(width, font->LineWidth(line));
  return {width * scale, font->LineHeight() * scale * static_cast<float>(lines.size())};
}

// Keeps just the latest request; nothing is drawn until Finish.
void UiBatch::FaderCover(float alpha, Color color) {
  _faderAlpha = std::clamp(alpha, 0.0f, 1.0f);
  _faderColor = color;
}

void UiBatch::Finish() {
  if (_faderAlpha <= 0.0f) return;
  Color cover = _faderColor;
  cover.a = _faderAlpha;
  const Vec2 size{static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
  Rect(SpriteLibrary::Get(SpriteLibrary::kWhite), Vec2{0.0f}, size, {0.0f, 1.0f}, {1.0f, 0.0f}, cover,
       size * 0.5f, 0.0f);
  NoteCover(Vec2{0.0f}, size, cover.a);
  // Dropping the request keeps a second Finish from adding the fader twice.
  _faderAlpha = 0.0f;
}

void UiBatch::Clear() {
  _vertices.clear();
  _commands.clear();
  _faderAlpha = 0.0f;
  _covered = false;
  _firstVisibleVertex = 0;
}

}  // namespace platform
