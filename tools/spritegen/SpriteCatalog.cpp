/*
 * Keeps one table that ties each sprite's name, size, border and note to the function that draws
 * it, and turns a row into pixels. The table is built on first use and stays unchanged, so
 * references and pointers into it hold until the program ends. Rendering creates a canvas from the
 * row's sizes, sets the sampling and then hands the canvas to the row's drawing function. The PNG
 * writer and the README walk the same rows in order, so adding a row adds both a file and a line
 * of documentation.
 */
#include "tools/spritegen/SpriteCatalog.h"

#include <cassert>

#include "tools/spritegen/Drawings.h"

namespace spritegen {
namespace {

// Zero is the mark that Render tests for to create a canvas without a separate design size.
constexpr Vec2 kPixels{};  // one design unit per pixel
// The drawing hints show their curve over a 420 x 940 element; the curve is drawn in those
// proportions so its dots stay round when stretched there.
constexpr Vec2 kHintElement{420.0f, 940.0f};

// The order is left, bottom, right, top. On a 192 x 128 button this leaves columns 44 to 148 and
// rows 44 to 76 to stretch, so the drawings must be uniform there.
constexpr NineSlice kButtonBorder{44, 52, 44, 44};
// On a 128 x 128 panel, columns 36 to 92 and rows 40 to 82, counted from the top, are left to
// stretch.
constexpr NineSlice kPanelBorder{36, 46, 36, 40};
// Top and bottom together take all 64 rows of the badge, so no middle row is left to stretch; only
// columns 32 to 96 are.
constexpr NineSlice kBadgeBorder{32, 32, 32, 32};

// Rows are filled by position and must follow the field order of SpriteSpec; width and height are
// both plain ints, so swapping them compiles unnoticed. An empty `{}` in the border place means no
// border, which the README shows as "-". Names must be unique: with a duplicate, FindSprite would
// return the first row while the later one overwrote its PNG file.
std::vector<SpriteSpec> MakeCatalog() {
  return {
      {"coin", 128, 128, kPixels, {}, "gold coin with rim, embossed star and shine", DrawCoin},
      {"star", 128, 128, kPixels, {}, "gold reward star", DrawStar},
      {"star_empty", 128, 128, kPixels, {}, "grey reward star, not earned", DrawStarEmpty},
      {"sparkle", 64, 64, kPixels, {}, "white four-point glint (tintable)", DrawSparkle},
      {"hand",
       256,
       256,
       kPixels,
       {},
       "tutorial hand pointing up, white with dark outline and blue cuff",
       DrawHand},
      {"hint_curve_left",
       256,
       512,
       kHintElement,
       {},
       "dotted curve of the draw-to-left hint, bottom to top, for a 420 x 940 element filled upward",
       DrawHintCurveLeft},
      {"hint_curve_right",
       256,
       512,
       kHintElement,
       {},
       "the draw-to-right hint's curve (mirror of the left one)",
       DrawHintCurveRight},
      {"dot_green", 64, 64, kPixels, {}, "sub-level done: green circle with a tick", DrawDotGreen},
      {"dot_gray", 64, 64, kPixels, {}, "sub-level not yet played: grey circle", DrawDotGray},
      {"emoji_victory", 256, 256, kPixels, {}, "laughing face for a won level", DrawEmojiVictory},
      {"emoji_defeat", 256, 256, kPixels, {}, "sad face with a tear for a lost level", DrawEmojiDefeat},
      {"emoji_star_eyes", 256, 256, kPixels, {}, "star-eyed praise face", DrawEmojiStarEyes},
      {"burst_rays",
       512,
       512,
       kPixels,
       {},
       "white rays fading outward, turned behind the face (tintable)",
       DrawBurstRays},
      {"panel_rounded", 128, 128, kPixels, kPanelBorder, "white rounded panel with lip and shadow (tintable)",
       DrawPanelRounded},
      {"panel_dark", 128, 128, kPixels, kPanelBorder, "translucent navy panel for counters and overlays",
       DrawPanelDark},
      {"button_green", 192, 128, kPixels, kButtonBorder, "green claim button", DrawButtonGreen},
      {"button_orange", 192, 128, kPixels, kButtonBorder, "orange button (restart)", DrawButtonOrange},
      {"button_blue", 192, 128, kPixels, kButtonBorder, "blue button", DrawButtonBlue},
      {"button_gray", 192, 128, kPixels, kButtonBorder, "grey button for a disabled action", DrawButtonGray},
      {"button_restart",
       128,
       128,
       kPixels,
       {},
       "round orange restart button with a white turning arrow",
       DrawButtonRestart},
      {"button_upgrade_orange",
       224,
       256,
       kPixels,
       {},
       "orange upgrade card (income); price strip at the bottom with a coin slot centred at (54, 190), "
       "radius 19",
       DrawButtonUpgradeOrange},
      {"button_upgrade_blue",
       224,
       256,
       kPixels,
       {},
       "blue upgrade card (ball speed); same layout as the orange one",
       DrawButtonUpgradeBlue},
      {"icon_income",
       128,
       128,
       kPixels,
       {},
       "income upgrade icon: a coin stack and a rising arrow",
       DrawIconIncome},
      {"icon_speed",
       128,
       128,
       kPixels,
       {},
       "ball-speed upgrade icon: a ball with speed lines",
       DrawIconSpeed},
      {"badge_max", 128, 64, kPixels, kBadgeBorder,
       "pink pill behind the MAX label (stretches sideways only)", DrawBadgeMax},
      {"lock", 128, 128, kPixels, {}, "golden padlock for a locked upgrade", DrawLock},
      {"trail_dot", 64, 64, kPixels, {}, "soft white dot of the finger trail (tintable)", DrawTrailDot},
      {"aim_ring",
       128,
       128,
       kPixels,
       {},
       "target marker: white rings and ticks with a dark edge (tintable)",
       DrawAimRing},
      {"shadow_blob", 128, 128, kPixels, {}, "soft black shadow blob", DrawShadowBlob},
      {"vignette",
       256,
       256,
       kPixels,
       {},
       "full-screen vignette: clear centre, darkened corners",
       DrawVignette},
      {"loading_background",
       288,
       512,
       kPixels,
       {},
       "loading screen: sky gradient with beams over a pitch (opaque)",
       DrawLoadingBackground},
      {"logo_ball",
       256,
       256,
       kPixels,
       {},
       "loading-screen emblem: a ball on coloured speed arcs",
       DrawLogoBall},
  };
}

}  // namespace

const std::vector<SpriteSpec>& SpriteCatalog() {
  // A local static is initialised once, on the first call, even if several threads arrive
  // together, and doesn't depend on the order in which other files' globals are set up.
  static const std::vector<SpriteSpec> catalog = MakeCatalog();
  return catalog;
}

const SpriteSpec* FindSprite(std::string_view name) {
  // The match is exact and case-sensitive, without the ".png" ending. The returned pointer refers
  // to the table's own row, so the caller must not delete it.
  for (const SpriteSpec& item : SpriteCatalog()) {
    if (item.name == name) return &item;
  }
  return nullptr;
}

Canvas Render(const SpriteSpec& item, Canvas::Sampling sampling) {
  // `draw` is null in a default-made SpriteSpec, so a hand-built one must set it. The assert
  // disappears in builds with NDEBUG.
  assert(item.draw);
  // Only x is tested, so a design size needs both parts set or neither. The hint curves map 420 x
  // 940 units onto 256 x 512 pixels, about 0.61 across and 0.54 down, so their dots are slightly
  // flat in the file until the element stretches them back.
  Canvas canvas = item.designSize.x > 0.0f ? Canvas(item.width, item.height, item.designSize)
                                           : Canvas(item.width, item.height);
  // Set before drawing starts, so that all of the sprite's fills use the same sampling.
  canvas.SetSampling(sampling);
  item.draw(canvas);
  return canvas;
}

Vec2 HandFingertip() {
  // Design units can be returned as pixels only because the "hand" row uses kPixels. If that row
  // gets its own design size, the point must be scaled here, since the README divides it by the
  // sprite's pixel width and height to get the pivot.
  return HandFingertipDesign();
}

}  // namespace spritegen
