// The interface batch: geometry of quads, fills and nine-slices, text layout, and how elements fall
// into draw calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/log/Log.h"
#include "platform/render/Font.h"
#include "platform/render/SpriteLibrary.h"
#include "platform/render/UiBatch.h"
#include "platform/scene3d/Screen.h"

namespace platform {
namespace {

// Feeds quads, nine-slices and text into a UiBatch on the CPU and checks the triangle list and
// commands it builds, so no picture is rendered. FilledQuad makes the input of the fill tests, a
// rectangle spanning x 0 to 200 and y 0 to 100, while BoundsOf and Area reduce the resulting
// vertices to numbers that can be compared. Positions grow to the right and upwards, while v in
// the texture coordinates grows downwards. SpriteLibrary and Screen are shared static state, so
// tests that depend on their contents reset or clear them first.
UiQuad FilledQuad(FillMethod method, float amount, bool fromEnd = false) {
  UiQuad quad;
  quad.center = {100, 50};
  quad.size = {200, 100};
  quad.fillMethod = method;
  quad.fillAmount = amount;
  quad.fillFromEnd = fromEnd;
  return quad;
}

// Starts inside out, with min above max, so the first vertex sets both ends. A batch that produced
// nothing leaves it inside out, and comparisons with real coordinates then fail instead of passing
// on zeros.
struct Bounds {
  Vec2 min{1e9f}, max{-1e9f};
};

// Covers the vertices from first up to first + count, cut off at the end of the batch. Pass count
// along with any nonzero first: the default is only meant for the whole batch, since adding to
// SIZE_MAX wraps round.
Bounds BoundsOf(const UiBatch& batch, size_t first = 0, size_t count = SIZE_MAX) {
  Bounds b;
  const auto& v = batch.Vertices();
  for (size_t i = first; i < std::min(v.size(), first + count); ++i) {
    b.min = glm::min(b.min, v[i].position);
    b.max = glm::max(b.max, v[i].position);
  }
  return b;
}

// Sums half the absolute cross product of each vertex triple, so winding does not matter but
// overlapping triangles count twice. Writing the bound as i + 2 < size keeps an empty batch from
// wrapping below zero.
float Area(const UiBatch& batch) {
  float area = 0.0f;
  const auto& v = batch.Vertices();
  for (size_t i = 0; i + 2 < v.size(); i += 3) {
    const Vec2 a = v[i + 1].position - v[i].position, b = v[i + 2].position - v[i].position;
    area += std::abs(a.x * b.y - a.y * b.x) / 2.0f;
  }
  return area;
}

TEST(UiBatchTest, FillsCoverTheirShareFromTheRightSide) {
  struct Case {
    FillMethod method;
    bool fromEnd;
    float amount;
    Vec2 min, max;
  };
  // The expected boxes are shares of the 200 by 100 rectangle. A horizontal fill of 0.25 is 50
  // wide, so it spans x 0 to 50, or 150 to 200 from the far end. With FillMethod::None the amount
  // of 0.3 is ignored and the whole quad is drawn.
  const Case cases[] = {
      {FillMethod::None, false, 0.3f, {0, 0}, {200, 100}},
      {FillMethod::Horizontal, false, 0.25f, {0, 0}, {50, 100}},
      {FillMethod::Horizontal, true, 0.25f, {150, 0}, {200, 100}},
      {FillMethod::Vertical, false, 0.5f, {0, 0}, {200, 50}},
      {FillMethod::Vertical, true, 0.5f, {0, 50}, {200, 100}},
      {FillMethod::Radial360, false, 0.25f, {100, 50}, {200, 100}},  // top-right quarter, clockwise from up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.method) * 10 + (c.fromEnd ? 1 : 0));
    UiBatch batch;
    batch.Quad(FilledQuad(c.method, c.amount, c.fromEnd));
    const Bounds b = BoundsOf(batch);
    EXPECT_NEAR(b.min.x, c.min.x, 1e-3f);
    EXPECT_NEAR(b.min.y, c.min.y, 1e-3f);
    EXPECT_NEAR(b.max.x, c.max.x, 1e-3f);
    EXPECT_NEAR(b.max.y, c.max.y, 1e-3f);
  }
  // Area is measured here because bounds would miss a cut corner: points at the middle of the top
  // and right edges span the same box as the corner between them.
  UiBatch radial;
  radial.Quad(FilledQuad(FillMethod::Radial360, 0.625f));
  // 225 degrees clockwise from up: the two right quarters and the triangle down to (-50, -50).
  EXPECT_NEAR(Area(radial), 5000 + 5000 + 1250, 1.0f) << "the corners are kept";
  // Both quads must add no vertices at all, one because its fill amount is zero, the other because
  // its colour has zero alpha.
  UiBatch empty;
  empty.Quad(FilledQuad(FillMethod::Horizontal, 0.0f));
  UiQuad clear;
  clear.color = {1, 1, 1, 0};
  empty.Quad(clear);
  EXPECT_TRUE(empty.Vertices().empty());
}

TEST(UiBatchTest, RotationTurnsAboutTheCentreCounterClockwise) {
  UiBatch batch;
  UiQuad quad;
  quad.center = {100, 100};
  quad.size = {40, 20};
  quad.rotation = 90.0f;
  batch.Quad(quad);
  // A quarter turn swaps the 40 by 20 extent to 20 by 40, giving x 90 to 110 and y 80 to 120.
  // Those bounds are the same for either direction of turn, so the first vertex decides it: a
  // clockwise turn would put it at (90, 120).
  const Bounds b = BoundsOf(batch);
  EXPECT_NEAR(b.min.x, 90.0f, 1e-3f);
  EXPECT_NEAR(b.max.y, 120.0f, 1e-3f);
  // The bottom-left corner (80, 90) goes to (110, 80).
  EXPECT_NEAR(batch.Vertices()[0].position.x, 110.0f, 1e-3f);
  EXPECT_NEAR(batch.Vertices()[0].position.y, 80.0f, 1e-3f);
}

TEST(UiBatchTest, NineSliceKeepsItsCornersAndShrinksThemOnSmallPanels) {
  UiBatch batch;
  batch.NineSlice(
      {.center = {200, 100}, .size = {300, 100}, .border = {16, 16, 16, 16}, .borderScale = 2.0f});
  ASSERT_EQ(batch.Vertices().size(), 9u * 6u);
  // The panel's lower left is (200 - 150, 100 - 50) = (50, 50). A border of 16 at scale 2 is 32
  // wide, which ends the corner at 82. The check relies on the bottom-left slice being emitted
  // first, as six vertices.
  const Bounds corner = BoundsOf(batch, 0, 6);  // bottom-left slice
  EXPECT_EQ(corner.min, (Vec2{50, 50}));
  EXPECT_EQ(corner.max, (Vec2{82, 82}));
  EXPECT_NEAR(batch.Vertices()[0].uv.y, 1.0f, 1e-6f);
  // The texture is cut at the unscaled border, 16 / 64 = 0.25. borderScale enlarges the corner on
  // screen without changing which part of the sprite it shows.
  EXPECT_NEAR(batch.Vertices()[2].uv.x, 16.0f / 64.0f, 1e-6f);

  // Two borders of 16 need 32 units but the panel has 20, so each shrinks to 10. Without that the
  // opposite corners would overlap or stick out of the panel.
  UiBatch small;
  small.NineSlice({.center = {10, 10}, .size = {20, 20}, .border = {16, 16, 16, 16}});
  const Bounds b = BoundsOf(small);
  EXPECT_EQ(b.min, (Vec2{0, 0}));
  EXPECT_EQ(b.max, (Vec2{20, 20}));
  EXPECT_EQ(BoundsOf(small, 0, 6).max, (Vec2{10, 10})) << "borders share the panel";
}

TEST(UiBatchTest, TextIsAlignedInItsBoxAndMeasuresLikeItDraws) {
  if (!Font::Get(false)) GTEST_SKIP() << "DejaVu fonts are not installed";
  const Vec2 measured = UiBatch::MeasureText("Level 12\nCoins", 40.0f);
  EXPECT_GT(measured.x, 100.0f);
  EXPECT_NEAR(measured.y, 2 * Font::Get(false)->LineHeight() * 40.0f / Font::kBakedPixelHeight, 1e-3f);
  EXPECT_GT(UiBatch::MeasureText("WWW", 40.0f, true).x, UiBatch::MeasureText("WWW", 40.0f).x);

  // The box runs from x 100 to 500 and its top is at y 400, which gives the expected left edges.
  // Bounds come from the glyph quads and the width from MeasureText, so the two are only required
  // to agree within a few units.
  for (TextAlign align : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
    UiBatch batch;
    batch.Text({.text = "Hello",
                .center = {300, 300},
                .size = {400, 200},
                .fontSize = 40.0f,
                .align = align,
                .verticalAlign = TextVerticalAlign::Top});
    const Bounds b = BoundsOf(batch);
    const float width = UiBatch::MeasureText("Hello", 40.0f).x;
    const float expectedLeft = align == TextAlign::Left     ? 100.0f
                               : align == TextAlign::Center ? 300.0f - width / 2
                                                            : 500.0f - width;
    EXPECT_NEAR(b.min.x, expectedLeft, 4.0f);
    EXPECT_NEAR(b.max.x - b.min.x, width, 6.0f);
    EXPECT_LE(b.max.y, 400.0f + 1.0f);
    EXPECT_GT(b.max.y, 400.0f - 12.0f) << "hangs from the box's top";
  }
}

// The atlas is cut below its lowest glyph: every glyph must still lie whole inside it, with the blank
// row that filtering at its bottom edge reads.
TEST(UiBatchTest, TheFontAtlasHoldsEveryGlyphWholeAndOnlyTheRowsTheyUse) {
  for (bool bold : {false, true}) {
    SCOPED_TRACE(bold ? "bold" : "regular");
    const Font* font = Font::Get(bold);
    if (!font) GTEST_SKIP() << "DejaVu fonts are not installed";
    const Image& atlas = *font->Atlas();
    std::vector<std::uint8_t> remade;
    const std::vector<std::uint8_t>* pixels = atlas.PixelsToUpload(remade);
    ASSERT_NE(pixels, nullptr);
    const float height = static_cast<float>(atlas.height);
    float lowest = 0.0f;  // atlas rows, from the top
    for (std::uint32_t codepoint = 33; codepoint < 256; ++codepoint) {
      const Font::Glyph& glyph = font->GlyphOf(codepoint);
      ASSERT_GE(glyph.uvMax.y, 0.0f);
      ASSERT_LE(glyph.uvMin.y, 1.0f) << "glyph " << codepoint << " cut off at the bottom";
      // uvMin.y is the glyph's bottom edge and uvMax.y its top, because v is counted from the top
      // of the atlas. The largest uvMin.y therefore marks the last row in use.
      lowest = std::max(lowest, glyph.uvMin.y * height);
      // From 127 on only the placement is checked: that stretch includes control codes and the
      // no-break space, which have no ink to look for.
      if (codepoint >= 127) continue;
      // Its rows hold coverage: the glyph's pixels are really there.
      const int x0 = static_cast<int>(glyph.uvMin.x * atlas.width),
                x1 = static_cast<int>(glyph.uvMax.x * atlas.width);
      const int y0 = static_cast<int>(glyph.uvMax.y * height + 0.5f),
                y1 = static_cast<int>(glyph.uvMin.y * height + 0.5f);
      int covered = 0;
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) covered += (*pixels)[static_cast<size_t>(y) * atlas.width + x] > 0;
      }
      EXPECT_GT(covered, 0) << "glyph " << char(codepoint);
    }
    EXPECT_NEAR(height, lowest + 1.0f, 0.5f) << "one blank row below the lowest glyph, no more";
    // Reads the last row of the one-byte-per-pixel atlas. Any coverage there would bleed into the
    // bottom edge of the lowest glyphs when the texture is filtered.
    for (int x = 0; x < atlas.width; ++x) ASSERT_EQ(pixels->at(pixels->size() - atlas.width + x), 0);
  }
}

TEST(UiBatchTest, OutlineAndShadowDrawBehindInTheSameCall) {
  if (!Font::Get(false)) GTEST_SKIP() << "DejaVu fonts are not installed";
  UiBatch plain, decorated;
  plain.Text({.text = "GOAL"});
  decorated.Text({.text = "GOAL", .outlineWidth = 2.0f, .shadowOffset = {2, -2}});
  // Ten copies of every glyph quad: the text itself and nine behind it for the outline and shadow
  // together. The order within the vertex list is the drawing order, so the half-transparent black
  // copy comes first.
  EXPECT_EQ(decorated.Vertices().size(), plain.Vertices().size() * 10);
  EXPECT_EQ(decorated.DrawCalls(), 1);
  // The glyphs in the text colour come last, on top.
  EXPECT_EQ(decorated.Vertices().back().color, (Color{1.0f}));
  EXPECT_EQ(decorated.Vertices().front().color, (Color{0, 0, 0, 0.5f}));
}

TEST(UiBatchTest, DrawCallsBreakOnlyWhereTheTextureChangesAndTheFaderIsLast) {
  Screen::Reset();
  UiBatch batch;
  UiQuad circle;
  circle.sprite = "circle";
  batch.Quad(circle);
  batch.Quad(circle);
  batch.NineSlice({});
  batch.Quad({});
  batch.Quad({});
  // Asked for before the last circle, yet expected after it: the cover is held back until Finish
  // adds it as the fifth command. The two circles share one call, as do the two plain quads.
  batch.FaderCover(0.5f);
  batch.Quad(circle);
  batch.Finish();
  ASSERT_EQ(batch.DrawCalls(), 5) << "circle, rounded, white, circle, fader";
  const UiCommand& last = batch.Commands().back();
  EXPECT_EQ(last.texture, SpriteLibrary::Get(SpriteLibrary::kWhite));
  const Bounds cover = BoundsOf(batch, last.firstVertex, last.vertexCount);
  EXPECT_EQ(cover.min, (Vec2{0, 0}));
  EXPECT_EQ(cover.max, (Vec2{540, 960}));
  EXPECT_FLOAT_EQ(batch.Vertices().back().color.a, 0.5f);
}

// A quad hides the scene only when nothing of it lets the scene through: the whole picture, fully
// opaque in colour and in every pixel of its sprite, and upright.
TEST(UiBatchTest, OnlyAnUprightOpaqueQuadOverTheWholePictureHidesTheScene) {
  Screen::Reset();
  SpriteLibrary::Clear();
  auto solid = std::make_shared<Image>(2, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) solid->Set(x, y, Color{0.1f, 0.2f, 0.3f, 1.0f});
  }
  // A copy by value, so making one pixel see-through leaves the solid picture as it was.
  auto holed = std::make_shared<Image>(*solid);
  holed->Set(1, 1, Color{0.1f, 0.2f, 0.3f, 0.5f});
  SpriteLibrary::Add("test_solid", solid);
  SpriteLibrary::Add("test_holed", holed);

  struct Case {
    const char* what;
    std::string sprite;
    Vec2 size;
    float alpha;
    float rotation;
    bool covers;
  };
  // Each refused case breaks one condition. At height 959 around y 480 the quad spans 0.5 to 959.5
  // and misses both edges by half a unit. The turned quad is large enough to cover the picture,
  // but any rotation rules it out.
  const Case cases[] = {
      {"plain white over the picture", "", {540, 960}, 1.0f, 0.0f, true},
      {"an opaque picture over the picture", "test_solid", {540, 960}, 1.0f, 0.0f, true},
      {"a picture with one see-through pixel", "test_holed", {540, 960}, 1.0f, 0.0f, false},
      {"a built-in shape with soft edges", "circle", {540, 960}, 1.0f, 0.0f, false},
      {"a tinted see-through colour", "test_solid", {540, 960}, 0.9f, 0.0f, false},
      {"a quad short of the edge", "test_solid", {540, 959}, 1.0f, 0.0f, false},
      {"a turned quad", "test_solid", {2000, 2000}, 1.0f, 0.1f, false},
  };
  for (const Case& c : cases) {
    UiBatch batch;
    UiQuad quad;
    quad.sprite = c.sprite;
    quad.center = {270, 480};
    quad.size = c.size;
    quad.color.a = c.alpha;
    quad.rotation = c.rotation;
    batch.Quad(quad);
    EXPECT_EQ(batch.CoversPicture(), c.covers) << c.what;
  }

  // Replacing a sprite forgets what was known of the old picture.
  SpriteLibrary::Add("test_solid", holed);
  // The same name and size covered the picture in the loop above. An opacity remembered under the
  // name alone would still say so now.
  UiBatch batch;
  UiQuad quad;
  quad.sprite = "test_solid";
  quad.center = {270, 480};
  quad.size = {540, 960};
  batch.Quad(quad);
  EXPECT_FALSE(batch.CoversPicture());
  // The library outlives the test, so the pictures added here are dropped before another test
  // looks sprites up.
  SpriteLibrary::Clear();
}

TEST(UiBatchTest, UnknownAndUnsafeSpriteNamesDrawWhiteAndAreReportedOnce) {
  SpriteLibrary::Clear();
  LogCapture capture;
  const auto white = SpriteLibrary::Get(SpriteLibrary::kWhite);
  EXPECT_EQ(SpriteLibrary::Get("no-such-sprite"), white);
  EXPECT_EQ(SpriteLibrary::Get("no-such-sprite"), white);
  EXPECT_EQ(SpriteLibrary::Get("../../etc/passwd"), white);
  // Three lookups but two warnings, because the repeated name is reported only the first time. The
  // capture has to exist before the lookups to see them.
  EXPECT_EQ(capture.Texts(LogChannel::Warning).size(), 2u);
  EXPECT_EQ(SpriteLibrary::Get(""), white);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(SpriteLibraryTest, BuiltInSpritesHaveTheirShape) {
  // One point of a sprite and whether it should be filled there. Keep both fractions below 1,
  // since they are multiplied by the image size and truncated to a pixel index.
  struct Probe {
    const char* sprite;
    Vec2 at;  // fraction of the size, from the top-left
    bool opaque;
  };
  const Probe probes[] = {
      {"circle", {0.5f, 0.5f}, true},     {"circle", {0.02f, 0.02f}, false}, {"rounded", {0.5f, 0.02f}, true},
      {"rounded", {0.01f, 0.01f}, false}, {"ring", {0.5f, 0.5f}, false},     {"ring", {0.5f, 0.1f}, true},
      {"star", {0.5f, 0.06f}, true},      {"star", {0.5f, 0.5f}, true},      {"star", {0.02f, 0.5f}, false},
      {"soft", {0.5f, 0.5f}, true},       {"soft", {0.02f, 0.02f}, false},   {"arrow", {0.5f, 0.5f}, true},
      {"arrow", {0.9f, 0.1f}, false},     {"rays", {0.98f, 0.02f}, false},   {"white", {0.0f, 0.0f}, true},
  };
  for (const Probe& probe : probes) {
    SCOPED_TRACE(std::string(probe.sprite) + " at " + std::to_string(probe.at.x) + "," +
                 std::to_string(probe.at.y));
    const auto image = SpriteLibrary::Get(probe.sprite);
    ASSERT_FALSE(image->Empty());
    const Color c =
        image->At(static_cast<int>(probe.at.x * image->width), static_cast<int>(probe.at.y * image->height));
    // Only alpha is tested, and the gap between 0.1 and 0.9 means a probe must sit clear of a
    // shape's softened edge.
    if (probe.opaque) {
      EXPECT_GT(c.a, 0.9f);
    } else {
      EXPECT_LT(c.a, 0.1f);
    }
  }
}

}  // namespace
}  // namespace platform
