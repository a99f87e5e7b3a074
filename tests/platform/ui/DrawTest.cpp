/*
 * Checks what the interface hands to the renderer: which graphics are drawn, in what order, and
 * with which vertices. Tests build small canvases, run a frame with Step or just the layout with
 * Refresh, then look at the draw order or submit into a UiBatch and read its vertices. The second
 * fixture goes one stage further and reads the statistics of an installed renderer. That renderer
 * is global state and has to be removed after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/UiBatch.h"
#include "platform/tween/ImageTweens.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/UiSystem.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

using platform::Color;
using platform::ui::Graphic;
using platform::ui::Image;
using platform::ui::Text;
using platform::ui::UiSystem;

class DrawTest : public ck::test::UiFixture {
 protected:
  // Anchors from 0 to 1 with no extra size make the image fill its parent. Any component can be
  // the parent, so images can be nested.
  Image& AddImage(platform::Component& parent, std::string name) {
    auto& rect = MakeRect(parent, std::move(name), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
    return rect.GetGameObject().AddComponent<Image>();
  }

  static std::vector<std::string> Names(const std::vector<Graphic*>& graphics) {
    std::vector<std::string> names;
    for (const Graphic* g : graphics) names.push_back(g->GetGameObject().Name());
    return names;
  }
};

TEST_F(DrawTest, HierarchyOrderWithinACanvasAndCanvasesBySortOrder) {
  // Created first but with the higher sort order, so it must be drawn last. Creation order alone
  // would put Popup in front of the list.
  auto& top = MakeCanvas(540, 960, 10, "Top");
  auto& bottom = platform::GameObject::Create("Bottom").AddComponent<platform::ui::Canvas>();
  Image& panel = AddImage(bottom, "Panel");
  // A child is drawn right after its parent and before the parent's next sibling, so PanelIcon
  // comes ahead of Backdrop although both are made after Panel.
  AddImage(panel, "PanelIcon");
  AddImage(bottom, "Backdrop");
  AddImage(top, "Popup");
  Image& hidden = AddImage(bottom, "Hidden");
  hidden.GetGameObject().SetActive(false);
  Image& off = AddImage(bottom, "Off");
  off.SetEnabled(false);
  Step();
  EXPECT_EQ(Names(UiSystem::DrawOrder()),
            (std::vector<std::string>{"Panel", "PanelIcon", "Backdrop", "Popup"}));

  // The batch receives them in that order (the colours tell them apart).
  panel.SetColor({1, 0, 0, 1});
  platform::UiBatch batch;
  UiSystem::Submit(batch);
  // Four visible graphics at two triangles each, 6 vertices per quad. The hidden and the disabled
  // image add none.
  ASSERT_EQ(batch.Vertices().size(), 4u * 6u);
  EXPECT_EQ(batch.Vertices().front().color, Color(1, 0, 0, 1));
}

TEST_F(DrawTest, ImageTweensMoveFillAndColour) {
  auto& canvas = MakeCanvas(540, 960);
  Image& bar = AddImage(canvas, "Bar");
  bar.fillMethod = platform::FillMethod::Horizontal;
  bar.SetFillAmount(0.0f);
  platform::ImageTweens::Fill(bar, 1.0f, 1.0f).SetEase(platform::Ease::Linear);
  platform::ImageTweens::Tint(bar, {0, 0, 1, 1}, 1.0f).SetEase(platform::Ease::Linear);
  // Thirty frames are half of the 1 s duration. Red runs from 1 down to 0, so it passes 0.5
  // together with the fill, and the tolerance allows for about one frame.
  Step(30);
  EXPECT_NEAR(bar.FillAmount(), 0.5f, 0.02f);
  EXPECT_NEAR(bar.GetColor().r, 0.5f, 0.02f);
  Step(40);
  EXPECT_FLOAT_EQ(bar.FillAmount(), 1.0f);
  EXPECT_EQ(bar.GetColor(), Color(0, 0, 1, 1));

  // A label fades the same way; the tweens stop with the element.
  auto& labelRect = MakeRect(canvas, "Label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
  Text& label = labelRect.GetGameObject().AddComponent<Text>();
  platform::ImageTweens::Fade(label, 0.0f, 0.5f);
  Step(40);
  EXPECT_FLOAT_EQ(label.GetColor().a, 0.0f);
  platform::ImageTweens::Fill(bar, 0.0f, 1.0f);
  // The fill tween has just begun and still refers to the bar. It has to end with the element, or
  // later frames would write to a destroyed image.
  platform::Destroy(bar.GetGameObject());
  Step(5);
  EXPECT_EQ(platform::Tweens::Count(), 0u);
}

TEST_F(DrawTest, TheDrawnQuadFollowsLayoutRotationAndFill) {
  auto& canvas = MakeCanvas(540, 960);
  auto& rect = MakeRect(canvas, "Dial", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {100, 0});
  Image& dial = rect.GetGameObject().AddComponent<Image>();
  dial.fillMethod = platform::FillMethod::Radial360;
  dial.SetFillAmount(0.25f);
  rect.GetTransform().SetLocalEulerAngles({0, 0, 90});
  // Brings the layout up to date without running a whole frame, so Submit sees the rotation and
  // fill set above.
  UiSystem::Refresh();
  // What the batch would be given: centre, size in pixels, rotation.
  platform::UiBatch batch;
  UiSystem::Submit(batch);
  // Needed before the bounds checks: with no vertices, low and high would keep their starting
  // values and pass each of them.
  ASSERT_FALSE(batch.Vertices().empty());
  // Starts inverted so that the first vertex replaces both corners.
  platform::Vec2 low(1e9f), high(-1e9f);
  for (const auto& v : batch.Vertices()) {
    low = glm::min(low, v.position);
    high = glm::max(high, v.position);
  }
  // Turned a quarter: 50 wide, 100 tall around (320, 480); a quarter of a radial fill stays inside.
  EXPECT_GE(low.x, 295.0f - 0.01f);
  EXPECT_LE(high.x, 345.0f + 0.01f);
  EXPECT_GE(low.y, 430.0f - 0.01f);
  EXPECT_LE(high.y, 530.0f + 0.01f);
  // 100 units at half scale is 50 pixels right of the centre at 270. Turning about the middle
  // pivot does not move this point.
  EXPECT_NEAR(dial.Rect().ScreenCenter().x, 320.0f, 0.01f);
}

}  // namespace

namespace {

class RendererDrawTest : public ck::test::UiFixture {
 protected:
  void TearDown() override {
    // Removed before the base teardown, since an installed renderer would otherwise stay in place
    // for later tests that expect none.
    platform::RenderSystem::Uninstall();
    UiFixture::TearDown();
  }
};

TEST_F(RendererDrawTest, EachFrameTheRendererReceivesTheInterface) {
  auto& canvas = MakeCanvas(540, 960);
  auto& rect = MakeRect(canvas, "Label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
  rect.GetGameObject().AddComponent<Text>().SetText("LEVEL 7");
  MakeButton(canvas, "Go", {0, 0});
  Step();
  EXPECT_EQ(platform::RenderSystem::LastStats().uiVertices, 0u) << "no renderer: nothing drawn";

  // Ownership passes to the render system. Statistics are read after the next Step, because they
  // describe the last frame drawn.
  platform::RenderSystem::Install(std::make_unique<platform::NullRenderer>());
  Step();
  platform::FrameStats drawn = platform::RenderSystem::LastStats();
  EXPECT_GT(drawn.uiVertices, 6u) << "the button's quad and the label's glyphs";
  // Hiding the label takes its glyphs out of the next frame, leaving one quad of two triangles,
  // exactly 6 vertices.
  rect.GetGameObject().SetActive(false);
  Step();
  EXPECT_EQ(platform::RenderSystem::LastStats().uiVertices, 6u) << "only the button's quad is left";
}

}  // namespace
