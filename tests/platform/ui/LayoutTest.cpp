/*
 * Places elements on canvases over screens of chosen sizes and compares where they end up in
 * pixels, counted from the bottom left with y up. MakeCanvas sets the screen size before it adds
 * the canvas, and MakeRect hangs an element under the canvas or under another element. Layout
 * values are in reference units, with scale 1 on a 1080 x 1920 screen, so expected pixels are
 * those values times the canvas scale. Many checks read right after a change, with no Step
 * between, so reading a rectangle must give the up-to-date layout.
 */
#include <gtest/gtest.h>

#include "platform/core/Transform.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/Tween.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

using platform::Vec2;
using platform::Vec4;
using platform::ui::UiRect;

void ExpectRect(Vec4 expected, Vec4 actual, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 0.01f) << what;
  EXPECT_NEAR(actual.y, expected.y, 0.01f) << what;
  EXPECT_NEAR(actual.z, expected.z, 0.01f) << what;
  EXPECT_NEAR(actual.w, expected.w, 0.01f) << what;
}

class LayoutTest : public ck::test::UiFixture {};

// One element laid out on screens of several sizes; rectangles are x, y, width, height in pixels.
TEST_F(LayoutTest, AnchorsPivotAndOffsetsScaleWithTheScreen) {
  struct Case {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    Vec4 on1080x1920;
    Vec4 on540x960;
  };
  // The pivot lands at anchor plus offset, and the rectangle spreads around it. Bottom-right case:
  // (1080, 0) + (-10, 200) = (1070, 200), less the pivot's share (100, 50), gives (970, 150). With
  // split anchors sizeDelta adds to the span between them: 1080 - 100 = 980.
  const Case cases[] = {
      {"centred fixed size",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {200, 100},
       {0, 0},
       {440, 910, 200, 100},
       {220, 455, 100, 50}},
      {"top-left corner, pivot at its top-left, 40 in",
       {0, 1},
       {0, 1},
       {0, 1},
       {300, 120},
       {40, -40},
       {40, 1760, 300, 120},
       {20, 880, 150, 60}},
      {"bottom-right, pivot at its right edge",
       {1, 0},
       {1, 0},
       {1, 0.5f},
       {100, 100},
       {-10, 200},
       {970, 150, 100, 100},
       {485, 75, 50, 50}},
      {"stretched with a 50 margin",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {-100, -100},
       {0, 0},
       {50, 50, 980, 1820},
       {25, 25, 490, 910}},
      {"full-width bar along the top",
       {0, 1},
       {1, 1},
       {0.5f, 1},
       {0, 150},
       {0, 0},
       {0, 1770, 1080, 150},
       {0, 885, 540, 75}},
  };
  for (const Case& c : cases) {
    for (int pass = 0; pass < 2; ++pass) {
      // The engine is reset before each canvas, so a case never shares the scene with the one
      // before it.
      platform::Engine::Reset();
      auto& canvas = pass == 0 ? MakeCanvas(1080, 1920) : MakeCanvas(540, 960);
      UiRect& rect =
          MakeRect(canvas, "Element", c.anchorMin, c.anchorMax, c.pivot, c.sizeDelta, c.anchoredPosition);
      ExpectRect(pass == 0 ? c.on1080x1920 : c.on540x960, rect.ScreenRect(),
                 std::string(c.what) + (pass == 0 ? " at 1080x1920" : " at 540x960"));
    }
  }
}

TEST_F(LayoutTest, NestedElementsLayOutInsideTheirParent) {
  auto& canvas = MakeCanvas(540, 960);
  // A 600 x 400 panel whose bottom-left corner is at (100, 200) in reference units.
  UiRect& panel = MakeRect(canvas, "Panel", {0, 0}, {0, 0}, {0, 0}, {600, 400}, {100, 200});
  // In panel units the title is 600 - 40 = 560 wide and its top centre sits at (300, 390), so its
  // corner is (20, 310). Adding the panel's (100, 200) and halving gives (60, 255).
  UiRect& title = MakeRect(panel, "Title", {0, 1}, {1, 1}, {0.5f, 1}, {-40, 80}, {0, -10});
  UiRect& corner = MakeRect(panel, "Close", {1, 1}, {1, 1}, {0.5f, 0.5f}, {60, 60});
  ExpectRect({50, 100, 300, 200}, panel.ScreenRect(), "panel");
  ExpectRect({60, 255, 280, 40}, title.ScreenRect(), "title: 20 in from the sides, 10 below the top");
  ExpectRect({335, 285, 30, 30}, corner.ScreenRect(), "close button centred on the top-right corner");
  // Scaling the panel's transform scales what it holds about the panel's pivot.
  panel.GetTransform().SetLocalScale({2, 2, 1});
  ExpectRect({50, 100, 600, 400}, panel.ScreenRect(), "panel at scale 2");
  // The button's centre was (300, 200) pixels from the panel's pivot at (50, 100). Doubled, that
  // puts it at (650, 500), and half of its new 60 pixels is taken off each way.
  ExpectRect({620, 470, 60, 60}, corner.ScreenRect(), "close button follows the scale");
}

TEST_F(LayoutTest, MatchWidthOrHeightOnAScreenOfAnotherShape) {
  // A square window: matching the width shows less height, matching the height shows less width.
  auto& canvas = MakeCanvas(1080, 1080);
  UiRect& topBar = MakeRect(canvas, "Top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 100});
  canvas.matchWidthOrHeight = 0.0f;
  EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 1.0f);
  ExpectRect({0, 980, 1080, 100}, topBar.ScreenRect(), "match width");
  canvas.matchWidthOrHeight = 1.0f;
  // 1080 / 1920 = 0.5625, so the bar of 100 units is 56.25 pixels high and the canvas is 1080 /
  // 0.5625 = 1920 units wide.
  EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 0.5625f);
  ExpectRect({0, 1080 - 56.25f, 1080, 56.25f}, topBar.ScreenRect(), "match height");
  EXPECT_NEAR(canvas.CanvasSize().x, 1920.0f, 0.01f);
  canvas.matchWidthOrHeight = 0.5f;
  EXPECT_NEAR(canvas.ScaleFactor(), 0.75f, 1e-4f) << "halfway between 1 and 0.5625 in log space";
}

TEST_F(LayoutTest, WorldPositionIsScreenPixelsAndTransformMovesAreKept) {
  auto& canvas = MakeCanvas(540, 960);
  UiRect& element = MakeRect(canvas, "Coin", {0, 0}, {0, 0}, {0.5f, 0.5f}, {50, 50}, {100, 100});
  EXPECT_EQ(element.ScreenPivot(), Vec2(50, 50));
  EXPECT_EQ(Vec2(element.GetTransform().Position()), Vec2(50, 50));

  // Moved by a tween of its transform (world units are screen pixels): the layout keeps the move.
  platform::TransformTweens::Move(element.GetTransform(), {270, 480, 0}, 0.5f)
      .SetEase(platform::Ease::Linear);
  // The steps have to outlast the half-second tween, because the checks expect its end point.
  Step(40);
  EXPECT_NEAR(element.ScreenPivot().x, 270.0f, 0.01f);
  EXPECT_NEAR(element.ScreenPivot().y, 480.0f, 0.01f);
  EXPECT_NEAR(element.anchoredPosition.x, 540.0f, 0.01f) << "read back in reference units";
  EXPECT_NEAR(element.anchoredPosition.y, 960.0f, 0.01f);

  element.SetScreenPivot({10, 20});
  EXPECT_NEAR(element.anchoredPosition.x, 20.0f, 0.01f);
  EXPECT_NEAR(element.anchoredPosition.y, 40.0f, 0.01f);

  // A bigger window keeps the element where its anchors put it.
  platform::Screen::SetSize(1080, 1920);
  // The offset (20, 40) is what is kept, not the pixels: at scale 1 it now gives (20, 40) on
  // screen instead of (10, 20).
  Step();
  EXPECT_NEAR(element.ScreenPivot().x, 20.0f, 0.01f);
  EXPECT_NEAR(element.ScreenPivot().y, 40.0f, 0.01f);
}

TEST_F(LayoutTest, ALocalPositionSetBeforeTheFirstPassIsKept) {
  auto& canvas = MakeCanvas(540, 960);
  UiRect& parent = MakeRect(canvas, "Burst", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10}, {100, 0});
  UiRect& coin = MakeRect(parent, "Coin", {0, 0}, {0, 0}, {0.5f, 0.5f}, {40, 40}, {0, 0});
  coin.GetTransform().SetLocalPosition({-30, 60, 0});  // in the parent's units, from its pivot
  // The parent's pivot is at (270 + 50, 480), and (-30, 60) at scale 0.5 adds (-15, 30). Were the
  // local position lost, the anchored position (0, 0) would put the coin on the parent's
  // bottom-left corner.
  EXPECT_EQ(coin.ScreenPivot(), Vec2(270 + 50 - 15, 480 + 30));
  EXPECT_EQ(Vec2(coin.GetTransform().LocalPosition()), Vec2(-30, 60));
}

TEST_F(LayoutTest, CanvasConvertsBetweenScreenAndReferenceUnits) {
  auto& canvas = MakeCanvas(540, 960);
  EXPECT_EQ(canvas.ScreenToCanvas({270, 480}), Vec2(0, 0));
  // Canvas coordinates start at the centre, so the top-right corner is (270, 480) pixels away,
  // which at scale 0.5 is (540, 960) units. That it equals the screen size is chance.
  EXPECT_EQ(canvas.ScreenToCanvas({540, 960}), Vec2(540, 960));
  EXPECT_EQ(canvas.CanvasToScreen({-540, -960}), Vec2(0, 0));
}

}  // namespace
