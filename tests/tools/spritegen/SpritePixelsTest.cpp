// What the drawn sprites show: colours at telling points, transparent margins, nine-slice middles
// that stretch without seams, and edges that filter without dark fringes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>

#include "tests/tools/spritegen/SpriteImage.h"
#include "tools/spritegen/SpriteWriter.h"

namespace spritegen::test {
namespace {

// Drawn once per test run: several tests look at the same sprites.
const SpriteImage& Draw(std::string_view name) {
  // A map keeps its elements in place when others are added, so references returned earlier stay
  // valid. std::less<> allows the lookup by string_view without building a string.
  static std::map<std::string, SpriteImage, std::less<>> drawn;
  if (auto found = drawn.find(name); found != drawn.end()) return found->second;
  const SpriteSpec* item = FindSprite(name);
  if (!item) ADD_FAILURE() << "no sprite " << name;
  // An unknown name is stored as an empty picture, so the failure is recorded on the first request
  // only and later ones get the empty picture. Callers that index pixels need to check Empty()
  // first.
  return drawn[std::string(name)] = item ? SpriteImage::Decode(RenderPng(*item)) : SpriteImage{};
}

// These are loose classes that overlap, not a partition: a pixel of 240,200,50 counts as both Gold
// and Yellow.
enum class Looks { Transparent, Gold, Green, Gray, White, Dark, Blue, Orange, Pink, Red, Yellow, Black };

const char* Describe(Looks looks) {
  switch (looks) {
    case Looks::Transparent:
      return "transparent";
    case Looks::Gold:
      return "gold";
    case Looks::Green:
      return "green";
    case Looks::Gray:
      return "grey";
    case Looks::White:
      return "white";
    case Looks::Dark:
      return "dark";
    case Looks::Blue:
      return "blue";
    case Looks::Orange:
      return "orange";
    case Looks::Pink:
      return "pink";
    case Looks::Red:
      return "red";
    case Looks::Yellow:
      return "yellow";
    case Looks::Black:
      return "black";
  }
  // Reached only by a value outside the enumeration. With no default case, a compiler can warn
  // when a new look is left out of the switch.
  return "?";
}

// Decides by channel thresholds instead of exact colours, so shading and small palette changes
// pass. The visible looks also need a minimum alpha, which keeps the colour stored under a
// transparent pixel from matching.
bool Matches(Pixel p, Looks looks) {
  const bool opaque = p.a >= 200;
  switch (looks) {
    case Looks::Transparent:
      // The colour is ignored here, since transparent pixels may carry their neighbours' colour.
      return p.a == 0;
    case Looks::Gold:
      return opaque && p.r >= 220 && p.g >= 150 && p.g < p.r && p.b < 140 && p.b < p.g;
    case Looks::Yellow:
      return opaque && p.r >= 230 && p.g >= 160 && p.b < 130;
    case Looks::Green:
      // Green has to lead both other channels by more than 40, so a pale or greyish green does not
      // pass.
      return opaque && p.g > p.r + 40 && p.g > p.b + 40;
    case Looks::Gray:
      // Blue may stray a little further than red, which admits a cool grey. The limits on red keep
      // out near-black and near-white, though 230,230,230 passes as both Gray and White.
      return opaque && std::abs(p.r - p.g) < 20 && std::abs(p.g - p.b) < 25 && p.r > 90 && p.r < 235;
    case Looks::White:
      return opaque && p.r >= 225 && p.g >= 225 && p.b >= 225;
    case Looks::Dark:
      // The sum means an average below 100 per channel, so a dark tint passes as well as a neutral
      // dark.
      return opaque && p.r + p.g + p.b < 300;
    case Looks::Blue:
      return opaque && p.b > p.r + 40 && p.b > p.g;
    case Looks::Orange:
      // Requires clear steps from red down to green and from green down to blue: 255,140,0 passes,
      // while 255,230,0 is too yellow.
      return opaque && p.r >= 200 && p.g > p.b + 40 && p.r > p.g + 40;
    case Looks::Pink:
      return opaque && p.r >= 200 && p.b > p.g && p.r > p.b + 40;
    case Looks::Red:
      // Blue is not looked at, so a pink such as 240,80,150 also passes as Red.
      return opaque && p.r >= 180 && p.r > p.g + 80;
    case Looks::Black:
      // The alpha limit is 180 instead of 200, so a slightly more see-through black still counts.
      return p.a >= 180 && p.r + p.g + p.b < 30;
  }
  return false;
}

// One pixel to check, in the sprite's own pixels with (0, 0) at the top left.
struct Probe {
  const char* sprite;
  int x, y;
  Looks looks;
};

// Each point must lie inside its sprite, because At() does not check. Points are best kept well
// inside a shape, away from its smoothed outline, where colours blend. Several probes on one
// sprite pin its structure: aim_ring is white at its centre, clear at row 32 and white again at
// row 22.
const Probe kProbes[] = {
    {"coin", 64, 64, Looks::Gold},
    {"coin", 0, 0, Looks::Transparent},
    {"coin", 127, 127, Looks::Transparent},
    {"coin", 64, 112, Looks::Gold},
    {"star", 64, 70, Looks::Gold},
    {"star", 0, 0, Looks::Transparent},
    {"star_empty", 64, 70, Looks::Gray},
    {"sparkle", 32, 32, Looks::White},
    {"dot_green", 32, 48, Looks::Green},
    {"dot_green", 32, 5, Looks::White},
    {"dot_green", 0, 0, Looks::Transparent},
    {"dot_gray", 32, 32, Looks::Gray},
    {"dot_gray", 63, 63, Looks::Transparent},
    {"emoji_victory", 128, 56, Looks::Yellow},
    {"emoji_victory", 128, 175, Looks::Dark},
    {"emoji_victory", 0, 0, Looks::Transparent},
    {"emoji_defeat", 76, 154, Looks::Blue},
    {"emoji_defeat", 90, 112, Looks::Dark},
    {"emoji_star_eyes", 88, 108, Looks::Red},
    {"burst_rays", 256, 256, Looks::White},
    {"burst_rays", 285, 109, Looks::Transparent},
    {"burst_rays", 0, 0, Looks::Transparent},
    {"panel_rounded", 64, 60, Looks::White},
    {"panel_rounded", 0, 0, Looks::Transparent},
    {"panel_dark", 64, 60, Looks::Dark},
    {"button_green", 96, 60, Looks::Green},
    {"button_orange", 96, 60, Looks::Orange},
    {"button_blue", 96, 60, Looks::Blue},
    {"button_gray", 96, 60, Looks::Gray},
    {"button_green", 0, 0, Looks::Transparent},
    {"button_restart", 64, 85, Looks::White},
    {"button_restart", 64, 60, Looks::Orange},
    {"button_upgrade_orange", 112, 100, Looks::Orange},
    {"button_upgrade_blue", 112, 100, Looks::Blue},
    {"badge_max", 64, 30, Looks::Pink},
    {"badge_max", 0, 63, Looks::Transparent},
    {"lock", 64, 92, Looks::Dark},
    {"lock", 40, 100, Looks::Gold},
    {"lock", 64, 30, Looks::Gray},
    {"icon_income", 52, 92, Looks::Gold},
    {"icon_income", 106, 80, Looks::Green},
    {"icon_speed", 80, 64, Looks::Dark},
    {"icon_speed", 30, 64, Looks::White},
    {"icon_speed", 127, 127, Looks::Transparent},
    {"trail_dot", 32, 32, Looks::White},
    {"trail_dot", 0, 0, Looks::Transparent},
    {"aim_ring", 64, 64, Looks::White},
    {"aim_ring", 64, 32, Looks::Transparent},
    {"aim_ring", 64, 22, Looks::White},
    {"shadow_blob", 64, 64, Looks::Black},
    {"shadow_blob", 0, 0, Looks::Transparent},
    {"vignette", 128, 128, Looks::Transparent},
    {"vignette", 0, 0, Looks::Black},
    {"loading_background", 144, 10, Looks::Blue},
    {"loading_background", 144, 500, Looks::Green},
    {"logo_ball", 148, 112, Looks::Dark},
    {"logo_ball", 121, 76, Looks::White},
    {"logo_ball", 255, 0, Looks::Transparent},
    {"hint_curve_left", 128, 256, Looks::Transparent},
    {"hint_curve_right", 128, 256, Looks::Transparent},
};

TEST(SpritePixelsTest, EachSpriteShowsWhatItIsFor) {
  for (const Probe& probe : kProbes) {
    const SpriteImage& image = Draw(probe.sprite);
    // At() would read from an empty vector, so a missing sprite has to stop the test here. The
    // colour check below uses EXPECT, so one run reports all wrong probes.
    ASSERT_FALSE(image.Empty()) << probe.sprite;
    const Pixel p = image.At(probe.x, probe.y);
    EXPECT_TRUE(Matches(p, probe.looks))
        << probe.sprite << " at (" << probe.x << ", " << probe.y << ") should be " << Describe(probe.looks)
        << " but is " << p.r << "," << p.g << "," << p.b << "," << p.a;
  }
}

TEST(SpritePixelsTest, HandPointsWithAnOutlinedWhiteFingertip) {
  const SpriteImage& hand = Draw("hand");
  const Vec2 tip = HandFingertip();
  // The fingertip is given in fractional coordinates and rounded to the nearest pixel, so the
  // offsets below can be off by half a pixel.
  const int x = static_cast<int>(std::lround(tip.x)), y = static_cast<int>(std::lround(tip.y));
  // y grows downward: adding 10 goes into the finger, while subtracting goes up through the
  // outline and out of the hand.
  EXPECT_TRUE(Matches(hand.At(x, y + 10), Looks::White)) << "finger below the tip";
  EXPECT_TRUE(Matches(hand.At(x, y - 3), Looks::Dark)) << "outline above the tip";
  // A faint pixel with alpha up to 99 is accepted too, which leaves room for a soft edge or
  // shadow.
  EXPECT_TRUE(Matches(hand.At(x, y - 16), Looks::Transparent) || hand.At(x, y - 16).a < 100)
      << "nothing solid beyond the outline";
  EXPECT_TRUE(Matches(hand.At(255, 0), Looks::Transparent));
}

TEST(SpritePixelsTest, HintCurvesRunThroughTheHandsPath) {
  // The hint path's points inside its 420 x 940 curve element (y down), from the ball upward.
  const Vec2 path[] = {{335, 915}, {165, 735}, {85, 505}, {135, 255}, {335, 25}};
  // The picture is 256 x 512, so the two axes scale differently, by about 0.61 and 0.54. The first
  // point, (335, 915), lands on pixel (204, 498).
  const float toPixelX = 256.0f / 420.0f, toPixelY = 512.0f / 940.0f;
  for (const bool right : {false, true}) {
    const SpriteImage& curve = Draw(right ? "hint_curve_right" : "hint_curve_left");
    for (Vec2 point : path) {
      // The right curve is the left one mirrored: x 335 becomes 85, which is pixel column 51.
      const float designX = right ? 420.0f - point.x : point.x;
      const int cx = static_cast<int>(designX * toPixelX), cy = static_cast<int>(point.y * toPixelY);
      // Dots are spaced along the curve, so a path point lies within half a spacing of one.
      bool nearDot = false;
      // Searches a square of 41 x 41 pixels around the point; both loops end as soon as a dot is
      // found.
      for (int dy = -20; dy <= 20 && !nearDot; ++dy) {
        for (int dx = -20; dx <= 20 && !nearDot; ++dx) {
          const int px = cx + dx, py = cy + dy;
          // The end points lie near the picture's edges, so part of the square can fall outside:
          // around row 498 it reaches row 518, past the last row, 511.
          if (px < 0 || py < 0 || px >= curve.width || py >= curve.height) continue;
          nearDot = Matches(curve.At(px, py), Looks::White);
        }
      }
      EXPECT_TRUE(nearDot) << (right ? "right" : "left") << " curve has no dot near (" << cx << ", " << cy
                           << ")";
    }
  }
}

TEST(SpritePixelsTest, NineSliceMiddlesStretchWithoutSeams) {
  for (const SpriteSpec& item : SpriteCatalog()) {
    // Sprites without a border are not nine-sliced, so their middles may vary freely.
    if (!item.border) continue;
    const SpriteImage& image = Draw(item.name);
    const NineSlice& b = *item.border;
    // At least one middle column is required, but the top and bottom borders may meet. In that
    // case there is no middle row and the row loop below does nothing.
    ASSERT_LT(b.left + b.right, image.width) << item.name << ": no middle to stretch sideways";
    ASSERT_LE(b.top + b.bottom, image.height) << item.name;
    // Stretching sideways repeats the middle columns, stretching upward the middle rows: each must
    // equal its neighbour exactly.
    for (int y = 0; y < image.height; ++y) {
      // Comparing with the first middle column is enough to prove them all equal. With a width of
      // 128 and borders of 24, columns 25 to 103 are compared with column 24.
      for (int x = b.left + 1; x < image.width - b.right; ++x) {
        const Pixel p = image.At(x, y), q = image.At(b.left, y);
        // ASSERT ends the test at the first mismatch; EXPECT could report the same seam once for
        // every pixel along it.
        ASSERT_TRUE(p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a)
            << item.name << ": column " << x << " differs from column " << b.left << " at row " << y;
      }
    }
    // The same check turned by a quarter: middle rows against the first middle row, over the full
    // width.
    for (int y = b.top + 1; y < image.height - b.bottom; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const Pixel p = image.At(x, y), q = image.At(x, b.top);
        ASSERT_TRUE(p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a)
            << item.name << ": row " << y << " differs from row " << b.top << " at column " << x;
      }
    }
  }
}

TEST(SpritePixelsTest, TransparentEdgesCarryTheNeighbouringColour) {
  // A renderer blending straight alpha with filtering mixes in the colour of transparent texels at an
  // edge; black there would draw a dark fringe around every light sprite.
  for (const SpriteSpec& item : SpriteCatalog()) {
    const SpriteImage& image = Draw(item.name);
    int fringe = 0;
    // The outermost pixels are left out so that the 3 x 3 block around each pixel stays inside the
    // picture.
    for (int y = 1; y + 1 < image.height; ++y) {
      for (int x = 1; x + 1 < image.width; ++x) {
        const Pixel p = image.At(x, y);
        if (p.a != 0) continue;
        // The colour must lie within the range of its visible neighbours' colours.
        Pixel low{255, 255, 255, 0}, high{0, 0, 0, 0};
        // `low` and `high` start reversed, at 255 and 0, and mean nothing until a visible
        // neighbour has been found.
        bool visible = false;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const Pixel n = image.At(x + dx, y + dy);
            // This also skips the centre pixel, whose alpha is known to be 0.
            if (n.a == 0) continue;
            visible = true;
            low = {std::min(low.r, n.r), std::min(low.g, n.g), std::min(low.b, n.b), 0};
            high = {std::max(high.r, n.r), std::max(high.g, n.g), std::max(high.b, n.b), 0};
          }
        }
        // Allows for an averaged colour being rounded by one level: neighbours with reds of 200
        // and 210 accept 199 to 211.
        constexpr int kRounding = 1;
        const auto within = [](int v, int lo, int hi) { return v >= lo - kRounding && v <= hi + kRounding; };
        // A transparent pixel with no visible neighbour may have any colour, since it is not next
        // to an edge.
        if (visible &&
            !(within(p.r, low.r, high.r) && within(p.g, low.g, high.g) && within(p.b, low.b, high.b))) {
          // Counted and reported once per sprite, so one bad outline does not flood the log.
          ++fringe;
        }
      }
    }
    EXPECT_EQ(fringe, 0) << item.name
                         << ": transparent edge pixels far from their visible neighbours' colour";
  }
}

TEST(SpritePixelsTest, SkippingSamplesNeverChangesAPicture) {
  // The canvas takes one sample where a shape's distance says the whole pixel is on one side of its
  // outline; a shape whose distance overstates the truth would clip or blur edges there. These
  // sprites use every kind of shape, a stretched design space among them.
  for (std::string_view name :
       {"emoji_defeat", "burst_rays", "hint_curve_left", "button_restart", "logo_ball"}) {
    const SpriteSpec* item = FindSprite(name);
    ASSERT_NE(item, nullptr) << name;
    // Render without a second argument uses the default sampling, the one that takes the shortcut;
    // the next line samples everywhere.
    const std::vector<std::uint8_t> quick = Render(*item).ToRgba8();
    const std::vector<std::uint8_t> full = Render(*item, Canvas::Sampling::Everywhere).ToRgba8();
    // Equal sizes are needed before the loop indexes both buffers with the same i.
    ASSERT_EQ(quick.size(), full.size());
    for (size_t i = 0; i < quick.size(); ++i) {
      // No tolerance is allowed. Four bytes make a pixel, so in a picture 256 wide, byte 4100
      // belongs to pixel 1025, at (1, 4).
      ASSERT_EQ(quick[i], full[i]) << name << " changes at pixel (" << (i / 4) % item->width << ", "
                                   << (i / 4) / item->width << ")";
    }
  }
}

TEST(SpritePixelsTest, CatalogNamesAndSizesSuitTheRenderer) {
  // regex_match has to cover the whole name, so a capital, a dash, a space or a leading digit
  // anywhere in it fails.
  const std::regex fileName("[a-z][a-z0-9_]*");
  std::set<std::string_view> names;
  for (const SpriteSpec& item : SpriteCatalog()) {
    EXPECT_TRUE(std::regex_match(std::string(item.name), fileName)) << item.name;
    // insert() reports false in `second` when the name is already in the set. Names must be unique
    // because they also serve as file names, where a second sprite would overwrite the first.
    EXPECT_TRUE(names.insert(item.name).second) << "two sprites named " << item.name;
    // Both limits are inclusive, and the two sides are checked separately, so sprites need not be
    // square.
    EXPECT_TRUE(item.width >= 16 && item.width <= 512 && item.height >= 16 && item.height <= 512)
        << item.name << " is " << item.width << "x" << item.height;
    EXPECT_FALSE(item.note.empty()) << item.name;
  }
  // The interface refers to these by name.
  for (std::string_view needed : {"coin", "hand", "dot_green", "dot_gray", "panel_rounded", "button_green",
                                  "emoji_victory", "emoji_defeat", "hint_curve_left", "hint_curve_right"}) {
    EXPECT_NE(FindSprite(needed), nullptr) << needed;
  }
}

}  // namespace
}  // namespace spritegen::test
