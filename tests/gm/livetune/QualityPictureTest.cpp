// A quality level reaches the picture: the live tune's setting goes through the GM host to the scene's
// resolution, and the player still sees a picture of the window's size, filled.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/render/GlRenderer.h"
#include "platform/render/Image.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/MeshRenderer.h"
#include "platform/window/Window.h"
#include "tests/gm/livetune/LiveTuneFixture.h"

namespace {

using platform::Screen;

// Adds a hidden window with a real GL context to the live tune fixture, so that frames are really
// drawn and can be read back.
class QualityPictureTest : public ck::test::LiveTuneFixture {
 protected:
  void SetUp() override {
    LiveTuneFixture::SetUp();
    Screen::Reset();
    // The final 0 keeps a driver already chosen in the environment. It has to be set before the
    // window opens, when SDL picks its driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    platform::WindowOptions options;
    options.hidden = true;
    platform::WindowOpenError error;
    window = platform::Window::Open(options, error);
    // Skipping returns from SetUp and the test body is not run, but TearDown still is, with a null
    // window. Other errors fail at the next check.
    if (!window && error.noContext) GTEST_SKIP() << "no GL context can be had here: " << error.message;
    ASSERT_TRUE(window) << error.message;
  }
  void TearDown() override {
    window.reset();
    LiveTuneFixture::TearDown();
    Screen::Reset();
  }

  // A green pitch under a camera that looks down at it.
  static void BuildPitch() {
    platform::GameObject& cameraObject = platform::GameObject::Create("Main Camera");
    cameraObject.SetTag(platform::Camera::kMainCameraTag);
    cameraObject.AddComponent<platform::Camera>();
    cameraObject.GetTransform().SetPosition({0.0f, 6.0f, -6.0f});
    // Comes after SetPosition, because the direction is worked out from where the camera stands.
    cameraObject.GetTransform().LookAt({0.0f, 0.0f, 2.0f});
    platform::GameObject& ground = platform::GameObject::Create("Ground");
    auto& mesh = ground.AddComponent<platform::MeshRenderer>();
    mesh.primitive = platform::PrimitiveKind::Plane;
    mesh.color = {0.2f, 0.7f, 0.25f, 1.0f};
    ground.GetTransform().SetLocalScale({6.0f, 1.0f, 6.0f});
  }

  // Share of clearly green pixels in the rows from height / 2 on. Green must exceed both red and
  // blue by more than 0.1, so greys do not count.
  static float GreenShare(const platform::Image& image) {
    int green = 0;
    for (int y = image.height / 2; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const platform::Color c = image.At(x, y);
        green += c.g > c.r + 0.1f && c.g > c.b + 0.1f;
      }
    }
    // Subtracting keeps the area right for odd heights: 961 rows give 961 - 480 = 481 rows read.
    return static_cast<float>(green) / static_cast<float>(image.width * (image.height - image.height / 2));
  }

  std::unique_ptr<platform::Window> window;
};

TEST_F(QualityPictureTest, TheLowestLevelDrawsHalfTheSidesIntoAPictureOfTheSameSize) {
  BuildPitch();
  StartTracker(R"({"qualitySetting":10})");
  Boot();

  Step();
  const platform::Image full = window->Renderer().ReadPicture();
  const platform::FrameStats atFull = platform::RenderSystem::LastStats();

  Tune().SetQualitySetting(1);
  // The new level shows in the picture only once another frame has been drawn.
  Step();
  const platform::Image lowest = window->Renderer().ReadPicture();
  const platform::FrameStats atLowest = platform::RenderSystem::LastStats();

  EXPECT_EQ(atFull.renderWidth, 540);
  EXPECT_EQ(atFull.renderHeight, 960);
  // Half of 540 by 960 on each side, so a quarter of the pixels.
  EXPECT_EQ(atLowest.renderWidth, 270);
  EXPECT_EQ(atLowest.renderHeight, 480);
  EXPECT_EQ(lowest.width, full.width);
  EXPECT_EQ(lowest.height, full.height);
  EXPECT_EQ(full.width, Screen::Width());
  // A small scene left unscaled in a corner would change the share far more than the 0.02 allowed
  // for blurred edges.
  EXPECT_NEAR(GreenShare(lowest), GreenShare(full), 0.02f)
      << "the smaller scene is scaled up to fill the picture";
  // Without this, two pictures with no pitch in them would match at 0.
  EXPECT_GT(GreenShare(full), 0.5f);
}

}  // namespace
