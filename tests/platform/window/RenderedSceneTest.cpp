// Draws small scenes through the real window, renderer and frame loop in an offscreen GL context and
// checks the picture by its pixels. Every picture is kept as a PNG under the build directory
// (artifacts/), so a failure can be looked at.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/log/Log.h"
#include "platform/render/Font.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SpriteLibrary.h"
#include "platform/render/UiBatch.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/MeshRenderer.h"
#include "platform/scene3d/ParticleSystem.h"
#include "platform/scene3d/Screen.h"
#include "platform/scene3d/TrailRenderer.h"
#include "platform/window/Window.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

// An empty variable counts as unset. The parentheses make the file name go behind whichever folder
// was chosen.
std::filesystem::path ArtifactPath(const std::string& name) {
  const char* dir = std::getenv("CK_ARTIFACT_DIR");
  return (dir && *dir ? std::filesystem::path(dir) : std::filesystem::current_path() / "artifacts") / name;
}

// The margin of 0.1 lets shaded ground pass: at a third of its brightness the ground color is
// about 0.07, 0.23, 0.08.
bool IsGreen(Color c) {
  return c.g > c.r + 0.1f && c.g > c.b + 0.1f;
}
bool IsBrightNeutral(Color c) {
  return c.r > 0.6f && c.g > 0.6f && c.b > 0.6f && std::abs(c.r - c.g) < 0.15f && std::abs(c.g - c.b) < 0.2f;
}
// The weights add up to 1, so white gives 1 and black 0, and thresholds can be read as shares of
// full brightness.
float Luminance(Color c) {
  return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

// Share of the pixels in rows [top, bottom) that satisfy a test.
template <class Test>
float Share(const Image& image, int top, int bottom, Test test) {
  int hits = 0, total = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < image.width; ++x, ++total) hits += test(image.At(x, y)) ? 1 : 0;
  }
  // An empty band of rows gives 0 instead of a division by zero.
  return total ? static_cast<float>(hits) / static_cast<float>(total) : 0.0f;
}

// Opens a real hidden window for each test, lets Step draw a frame through it and reads the
// picture back. Screen and render settings are reset first, so a test may change them freely.
// TearDown is a check too: an error logged during a test that had a window fails it.
class RenderedSceneTest : public ck::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Screen::Reset();
    RenderSettings::Reset();
    // Starts before the window opens, so that errors logged while opening are caught as well.
    log = std::make_unique<LogCapture>(true);
    // Must be set before SDL starts its video part. The final 0 keeps a value already in the
    // environment, so another driver can be chosen from outside.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    OpenWindow();
  }
  // Apart from SetUp because one test closes its window and opens a second one.
  void OpenWindow() {
    WindowOptions options;
    options.hidden = true;
    WindowOpenError error;
    window = Window::Open(options, error);
    // Having no GL context skips the test, while any other reason for a missing window fails it.
    // Either one, when it happens in SetUp, keeps the test body from running.
    if (!window && error.noContext) GTEST_SKIP() << "no GL context can be had here: " << error.message;
    ASSERT_TRUE(window) << error.message;
  }
  void TearDown() override {
    // A skipped test has no window, and what the failed opening logged isn't held against it.
    if (window) {
      EXPECT_TRUE(log->Texts(LogChannel::Error).empty()) << "no GL error, no bad target";
    }
    // Taken down in the reverse order of SetUp: window, log, screen, then the engine.
    window.reset();
    log.reset();
    Screen::Reset();
    EngineFixture::TearDown();
  }

  // A green ground, a white box ahead of the camera, a camera behind and above looking at it.
  void BuildPitch() {
    GameObject& cameraObject = GameObject::Create("Main Camera");
    cameraObject.SetTag(Camera::kMainCameraTag);
    camera = &cameraObject.AddComponent<Camera>();
    cameraObject.GetTransform().SetPosition({0.0f, 4.0f, -8.0f});
    cameraObject.GetTransform().LookAt({0.0f, 0.0f, 2.0f});

    GameObject& ground = GameObject::Create("Ground");
    ground.AddComponent<MeshRenderer>().primitive = PrimitiveKind::Plane;
    ground.GetComponent<MeshRenderer>()->color = {0.2f, 0.7f, 0.25f, 1.0f};
    ground.GetTransform().SetLocalScale({3.0f, 1.0f, 3.0f});

    GameObject& box = GameObject::Create("Box");
    // The color is left at its default, which the tests expect to show as a bright neutral white.
    box.AddComponent<MeshRenderer>().primitive = PrimitiveKind::Box;
    box.GetTransform().SetPosition(boxPosition);
  }

  // Runs one whole frame and then reads what it drew, so RenderSystem::LastStats afterwards
  // describes the picture returned.
  Image Draw(const std::string& artifact) {
    Step();
    Image image = window->Renderer().ReadPicture();
    EXPECT_TRUE(image.WritePng(ArtifactPath(artifact)));
    return image;
  }

  // Screen point (bottom-left origin) to the image's pixel (top-left origin).
  static Color PixelAt(const Image& image, Vec3 screen) {
    // The rows run the other way: in a picture 960 high, screen y 880 is row 960 - 1 - 880 = 79.
    // The fractions of x and y are cut off and z is ignored.
    return image.At(static_cast<int>(screen.x), image.height - 1 - static_cast<int>(screen.y));
  }

  std::unique_ptr<LogCapture> log;
  std::unique_ptr<Window> window;
  // Null until BuildPitch has run.
  Camera* camera = nullptr;
  // Used both to place the box and to find it in the picture, so the two can't drift apart.
  Vec3 boxPosition{0.0f, 0.5f, 2.0f};
};

TEST_F(RenderedSceneTest, PitchBoxAndTextAreWhereTheyBelong) {
  BuildPitch();
  UiText title;
  title.text = "GOAL!";
  title.center = {270.0f, 880.0f};
  title.fontSize = 64.0f;
  title.bold = true;
  title.outlineWidth = 3.0f;
  // The subscriber refers to the local title, which is declared first and so outlives the scoped
  // subscription.
  auto ui = UiBatch::Collect().SubscribeScoped([&](UiBatch& batch) { batch.Text(title); });

  const Image image = Draw("pitch.png");
  // The fixed pixel positions in these tests rest on this size, hence the assertions.
  ASSERT_EQ(image.width, 540);
  ASSERT_EQ(image.height, 960);

  EXPECT_GT(Share(image, image.height / 2, image.height, IsGreen), 0.6f) << "the ground fills the lower half";
  EXPECT_LT(Share(image, 0, image.height / 8, IsGreen), 0.05f) << "the sky is above the horizon";

  const Vec3 boxOnScreen = camera->WorldToScreenPoint(boxPosition);
  EXPECT_TRUE(IsBrightNeutral(PixelAt(image, boxOnScreen))) << "the white box at its projected place";
  EXPECT_TRUE(IsGreen(PixelAt(image, boxOnScreen + Vec3{120.0f, 0.0f, 0.0f}))) << "ground beside the box";

  // Text: white glyph pixels and black outline pixels inside the title's box, against the sky.
  int white = 0, dark = 0;
  // The title's centre at y 880 is row 79, so these 60 rows and 240 columns lie around it.
  for (int y = 50; y < 110; ++y) {
    for (int x = 150; x < 390; ++x) {
      const Color c = image.At(x, y);
      white += IsBrightNeutral(c) ? 1 : 0;
      dark += Luminance(c) < 0.15f ? 1 : 0;
    }
  }
  // 300 of the 14400 pixels looked at are about 2 percent: enough to show that glyphs and outline
  // are there, without fixing their exact shape.
  EXPECT_GT(white, 300);
  EXPECT_GT(dark, 300);
}

TEST_F(RenderedSceneTest, BoxSideAwayFromTheLightIsDarkerAndUnlitIsFlat) {
  BuildPitch();
  // Stays in force after this test until the next SetUp resets the settings.
  RenderSettings::Current().lightDirection = {1.0f, -0.2f, 0.0f};  // from the left (-x)
  GameObject& lit = GameObject::Create("Lit");
  lit.AddComponent<MeshRenderer>().primitive = PrimitiveKind::Sphere;
  lit.GetTransform().SetPosition({-1.5f, 1.0f, 0.0f});
  GameObject& unlit = GameObject::Create("Unlit");
  auto& flat = unlit.AddComponent<MeshRenderer>();
  flat.primitive = PrimitiveKind::Sphere;
  flat.material = MaterialKind::Unlit;
  flat.color = {0.8f, 0.2f, 0.2f, 1.0f};
  unlit.GetTransform().SetPosition({1.5f, 1.0f, 0.0f});

  const Image image = Draw("lighting.png");
  const Vec3 litCentre = camera->WorldToScreenPoint({-1.5f, 1.0f, 0.0f});
  // Both points lie on the sphere, 20 pixels to either side of its projected centre. With the
  // light coming from the left, the left one must be brighter.
  const Color towardLight = PixelAt(image, litCentre - Vec3{20.0f, 0.0f, 0.0f});
  const Color awayFromLight = PixelAt(image, litCentre + Vec3{20.0f, 0.0f, 0.0f});
  EXPECT_GT(Luminance(towardLight), Luminance(awayFromLight) + 0.2f);

  const Vec3 unlitCentre = camera->WorldToScreenPoint({1.5f, 1.0f, 0.0f});
  // The same three places across the unlit sphere must all show the material color, to within 0.02
  // or about 5 of 255 steps.
  for (float dx : {-20.0f, 0.0f, 20.0f}) {
    const Color c = PixelAt(image, unlitCentre + Vec3{dx, 0.0f, 0.0f});
    EXPECT_NEAR(c.r, 0.8f, 0.02f);
    EXPECT_NEAR(c.g, 0.2f, 0.02f);
  }
}

TEST_F(RenderedSceneTest, BlobShadowDarkensTheGroundUnderAFloatingBall) {
  BuildPitch();
  GameObject& ball = GameObject::Create("Ball");
  auto& renderer = ball.AddComponent<MeshRenderer>();
  renderer.primitive = PrimitiveKind::Sphere;
  renderer.blobShadow = true;
  ball.GetTransform().SetPosition({-2.0f, 1.2f, 0.0f});

  const Image image = Draw("shadow.png");
  // The first point is on the ground straight below the ball; the second has the same x but lies
  // 2.5 units nearer the camera, clear of the shadow.
  const Color under = PixelAt(image, camera->WorldToScreenPoint({-2.0f, 0.0f, 0.0f}));
  const Color away = PixelAt(image, camera->WorldToScreenPoint({-2.0f, 0.0f, -2.5f}));
  EXPECT_TRUE(IsGreen(away));
  // Compared as a ratio, at least 15 percent darker, so the check doesn't depend on how bright the
  // ground is lit.
  EXPECT_LT(Luminance(under), Luminance(away) * 0.85f);
}

TEST_F(RenderedSceneTest, TransparencyParticlesAndFaderCover) {
  BuildPitch();
  GameObject& glass = GameObject::Create("Glass");
  auto& pane = glass.AddComponent<MeshRenderer>();
  pane.primitive = PrimitiveKind::Quad;
  pane.material = MaterialKind::Unlit;
  pane.color = {1.0f, 0.0f, 0.0f, 0.5f};
  // At z 1 the pane stands between the camera at z -8 and the box at z 2.
  glass.GetTransform().SetPosition({0.0f, 0.5f, 1.0f});
  glass.GetTransform().SetLocalScale({3.0f, 3.0f, 1.0f});

  const Image seenThrough = Draw("transparent.png");
  const Color behind = PixelAt(seenThrough, camera->WorldToScreenPoint(boxPosition));
  // Half red over white gives red 0.5 + 0.5 = 1 and green 0 + 0.5 = 0.5. An opaque pane would
  // leave green at 0, a missing one near 1; the bounds leave room for the shading of the box.
  EXPECT_GT(behind.r, 0.7f) << "red pane over the white box";
  EXPECT_GT(behind.g, 0.25f) << "the box shows through";
  EXPECT_LT(behind.g, 0.65f);

  float cover = 0.0f;
  auto fader = UiBatch::Collect().SubscribeScoped([&](UiBatch& batch) { batch.FaderCover(cover); });
  // The subscriber holds cover by reference, so the value set here is the one it passes on when
  // the frame is drawn.
  cover = 1.0f;
  const Image covered = Draw("covered.png");
  EXPECT_LT(Luminance(covered.At(270, 200)), 0.02f);
  EXPECT_LT(Luminance(covered.At(270, 800)), 0.02f);
}

TEST_F(RenderedSceneTest, ParticlesShowAndCountAsOneDrawCall) {
  BuildPitch();
  GameObject& burst = GameObject::Create("Burst");
  auto& particles = burst.AddComponent<ParticleSystem>();
  particles.burstCount = 60;
  // Equal start and end values keep color and size constant, so the pixel test below holds at
  // whatever age the particles are drawn.
  particles.startColor = particles.endColor = {1.0f, 0.1f, 0.9f, 1.0f};
  particles.startSize = particles.endSize = 0.4f;
  particles.gravityModifier = 0.0f;
  particles.startSpeed = 1.0f;
  burst.GetTransform().SetPosition({2.0f, 2.0f, 0.0f});
  // Removes the particles of the burst played on creation, which would otherwise add to the 60
  // expected below.
  particles.Clear();
  particles.Play();  // again, with this burst size (it played on creation with the default one)

  const Image image = Draw("particles.png");
  int magenta = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Color c = image.At(x, y);
      // High red and blue with low green: neither the green ground nor the white box can count.
      magenta += (c.r > 0.7f && c.b > 0.6f && c.g < 0.4f) ? 1 : 0;
    }
  }
  EXPECT_GT(magenta, 200);
  const FrameStats stats = RenderSystem::LastStats();
  EXPECT_EQ(stats.particles, 60u);
  EXPECT_EQ(stats.sceneDrawCalls, 2) << "the merged plane and box, the particles";
}

TEST_F(RenderedSceneTest, TrailRibbonFollowsThePainterAcrossThePicture) {
  BuildPitch();
  GameObject& painter = GameObject::Create("Painter");
  auto& trail = painter.AddComponent<TrailRenderer>();
  // Long enough for the points laid down in the first steps to be still in the ribbon when the
  // picture is taken.
  trail.time = 5.0f;
  trail.startWidth = trail.endWidth = 0.3f;
  trail.startColor = trail.endColor = {0.1f, 0.2f, 1.0f, 1.0f};
  // Eleven positions from x -2.0 to 2.0, with a frame after each, so that the trail sees the
  // painter at every one of them.
  for (int i = 0; i <= 10; ++i) {
    painter.GetTransform().SetPosition({-2.0f + 0.4f * i, 2.5f, 0.0f});
    Step();
  }
  const Image image = Draw("trail.png");
  // All three places lie between the ends of the path at -2.0 and 2.0; the one tested afterwards,
  // 3.0, is a full unit past the head.
  for (float x : {-1.5f, 0.0f, 1.5f}) {
    const Color c = PixelAt(image, camera->WorldToScreenPoint({x, 2.5f, 0.0f}));
    EXPECT_GT(c.b, 0.8f) << "at x " << x;
    EXPECT_LT(c.r, 0.3f) << "at x " << x;
  }
  const Color beyond = PixelAt(image, camera->WorldToScreenPoint({3.0f, 2.5f, 0.0f}));
  EXPECT_LT(beyond.b, 0.8f) << "no ribbon past the head";
}

// The merged scenery must look exactly as the same renderers drawn one by one: boxes, spheres and
// cones, turned, scaled and mirrored, lit and unlit. Moving every object once makes the renderer draw
// them all on their own.
TEST_F(RenderedSceneTest, MergedSceneryLooksAsTheSameObjectsDrawnOneByOne) {
  BuildPitch();
  const PrimitiveKind kinds[] = {PrimitiveKind::Box, PrimitiveKind::Sphere, PrimitiveKind::Cone,
                                 PrimitiveKind::Cylinder, PrimitiveKind::Capsule};
  std::vector<Transform*> all;
  for (int i = 0; i < 40; ++i) {
    GameObject& object = GameObject::Create("Piece");
    auto& renderer = object.AddComponent<MeshRenderer>();
    // Kind, material and mirroring repeat every 5, 3 and 4 pieces. These periods share no factor,
    // so the 40 pieces are 40 different combinations.
    renderer.primitive = kinds[i % 5];
    renderer.color = {0.2f + 0.02f * i, 0.9f - 0.02f * i, 0.5f, 1.0f};
    renderer.material = i % 3 == 0 ? MaterialKind::Unlit : MaterialKind::Lit;
    Transform& transform = object.GetTransform();
    transform.SetPosition({-3.0f + 0.15f * i, 0.3f + 0.05f * (i % 7), 1.0f + 0.2f * (i % 9)});
    transform.SetEulerAngles({11.0f * i, 23.0f * i, 7.0f * i});
    // A negative scale on one axis mirrors the piece and turns its triangles' winding around,
    // which merging has to allow for.
    transform.SetLocalScale({0.4f, 0.3f + 0.02f * i, i % 4 == 0 ? -0.35f : 0.35f});
    all.push_back(&transform);
  }
  for (GameObject* object : {FindByName("Ground"), FindByName("Box")}) all.push_back(&object->GetTransform());
  const Image merged = Draw("merged.png");
  // The 40 pieces, the ground and the box.
  EXPECT_GE(RenderSystem::LastStats().mergedRenderers, 42u);

  // Sets each position to the value it already has: nothing changes place, yet it counts as a
  // move, so both pictures show the same scene.
  for (Transform* transform : all) transform->SetLocalPosition(transform->LocalPosition());
  const Image alone = Draw("one-by-one.png");
  EXPECT_EQ(RenderSystem::LastStats().mergedRenderers, 0u);
  int differing = 0;
  for (int y = 0; y < merged.height; ++y) {
    for (int x = 0; x < merged.width; ++x) {
      const Color a = merged.At(x, y), b = alone.At(x, y);
      // The largest difference of the three channels decides. Two steps of 255 pass as rounding,
      // three don't; at most 40 of the 518400 pixels may differ by more.
      const float most = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
      differing += most > 2.5f / 255.0f ? 1 : 0;
    }
  }
  EXPECT_LE(differing, 40) << "pixels that differ beyond rounding; see merged.png and one-by-one.png";
}

// A loading panel over the whole picture: the scene under it is not drawn at all, the elements
// before it neither, and the null renderer counts the same.
TEST_F(RenderedSceneTest, AnOpaquePanelOverThePictureLeavesTheSceneUndrawn) {
  BuildPitch();
  UiQuad panel;
  // Half the picture's size as centre and the full 540 x 960 as size make the panel reach every
  // edge.
  panel.center = {270.0f, 480.0f};
  panel.size = {540.0f, 960.0f};
  panel.color = {0.12f, 0.36f, 0.2f, 1.0f};
  UiText label;
  label.text = "Loading";
  label.center = {270.0f, 480.0f};
  // Panel and label are held by reference, so the alpha changed further down takes effect in the
  // next frame without subscribing again.
  auto ui = UiBatch::Collect().SubscribeScoped([&](UiBatch& batch) {
    batch.Quad({.center = {100, 100}, .size = {50, 50}, .sprite = "coin"});  // under the panel
    batch.Quad(panel);
    batch.Text(label);
  });
  const Image covered = Draw("panel.png");
  NullRenderer predicted;
  predicted.RenderFrame();
  const FrameStats drawn = RenderSystem::LastStats();
  EXPECT_EQ(drawn.sceneDrawCalls, 0);
  EXPECT_EQ(drawn.uiDrawCalls, 2) << "the panel and the text; the coin under it is not drawn";
  EXPECT_EQ(drawn.drawCalls, predicted.Stats().drawCalls);
  // A corner well away from the label, where the panel's own color must arrive unchanged.
  const Color corner = covered.At(5, 5);
  EXPECT_NEAR(corner.g, 0.36f, 0.01f);

  panel.color.a = 0.9f;  // no longer opaque: the pitch shows through
  Draw("panel-seen-through.png");
  EXPECT_GT(RenderSystem::LastStats().sceneDrawCalls, 0);
}

// Sprites and font atlases are held once, as textures: their pixels go once uploaded, and a renderer
// made anew (the window opened again) has them made again and draws the very same picture.
TEST_F(RenderedSceneTest, SpritesAndTextLetTheirPixelsGoAndARendererMadeAnewDrawsThemTheSame) {
  ck::test::TempDir content;
  Image stripes(32, 32);  // a sprite file: red above, blue below
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) stripes.Set(x, y, y < 16 ? Color{1, 0, 0, 1} : Color{0, 0, 1, 1});
  }
  ASSERT_TRUE(stripes.WritePng(content.Path() / "sprites" / "stripes.png"));
  SceneManager::SetContentRoot(content.Path());
  // Drops sprites already held, so that the names below are looked up under the new content root.
  SpriteLibrary::Clear();
  // Done in a destructor so that it also happens when an assertion leaves the test early. Declared
  // after the folder, it runs before the folder is removed.
  struct Restore {
    ~Restore() {
      SpriteLibrary::Clear();
      SceneManager::Reset();
    }
  } restore;

  UiText text;
  text.text = "Curve 42";
  text.center = {270.0f, 700.0f};
  text.fontSize = 56.0f;
  auto ui = UiBatch::Collect().SubscribeScoped([&](UiBatch& batch) {
    batch.Quad({.center = {135, 300}, .size = {128, 128}, .sprite = "stripes"});
    batch.Quad({.center = {405, 300}, .size = {128, 128}, .color = {0, 1, 0, 1}, .sprite = "circle"});
    batch.Text(text);
  });
  const Image first = Draw("pixels-let-go-first.png");
  // The sprite is centred at y 300 and 128 high, so it spans 236 to 364; 340 is in its upper half
  // and 260 in its lower.
  EXPECT_GT(PixelAt(first, {135, 340, 0}).r, 0.9f) << "the file sprite's red half, above";
  EXPECT_GT(PixelAt(first, {135, 260, 0}).b, 0.9f) << "its blue half, below";
  EXPECT_GT(PixelAt(first, {405, 300, 0}).g, 0.9f) << "the drawn circle, tinted green";

  const Font* font = Font::Get(false);
  ASSERT_NE(font, nullptr);
  // After one drawn frame the pixel buffers must be empty while the images still know their size.
  for (const auto& [what, image] :
       {std::pair{"file sprite", SpriteLibrary::Get("stripes")},
        std::pair{"drawn sprite", SpriteLibrary::Get("circle")}, std::pair{"font atlas", font->Atlas()}}) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(image->pixels.empty()) << "no second copy beside the texture";
    EXPECT_FALSE(image->Empty()) << "its size stays";
  }
  std::vector<std::uint8_t> remade;
  // The pixels already let go must come back byte for byte, as a new renderer needs them for its
  // textures.
  const auto* again = SpriteLibrary::Get("stripes")->PixelsToUpload(remade);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(*again, stripes.pixels) << "decoded again from the file";

  // The old window goes before the next one opens. The subscription stays, so both windows are
  // given the same quads and text.
  window.reset();
  OpenWindow();
  const Image second = Draw("pixels-let-go-second.png");
  EXPECT_EQ(second.pixels, first.pixels) << "see pixels-let-go-first.png and -second.png";
}

TEST_F(RenderedSceneTest, LowerRenderScaleStillFillsThePicture) {
  BuildPitch();
  Screen::SetRenderScale(0.5f);
  const Image image = Draw("half-scale.png");
  // Runs after the scale is set, so that its count includes the extra pass as well.
  NullRenderer predicted;
  predicted.RenderFrame();
  EXPECT_EQ(RenderSystem::LastStats().sceneDrawCalls, predicted.Stats().sceneDrawCalls);
  EXPECT_EQ(RenderSystem::LastStats().sceneDrawCalls, 2)
      << "the merged plane and box, and the scaling into the picture";
  // Half of 540 x 960; the picture itself keeps its full size, as checked next.
  EXPECT_EQ(RenderSystem::LastStats().renderWidth, 270);
  EXPECT_EQ(RenderSystem::LastStats().renderHeight, 480);
  ASSERT_EQ(image.width, 540);
  EXPECT_GT(Share(image, image.height / 2, image.height, IsGreen), 0.6f);
  EXPECT_TRUE(IsBrightNeutral(PixelAt(image, camera->WorldToScreenPoint(boxPosition))));
}

TEST_F(RenderedSceneTest, ASmallerRenderScaleDrawsRoundThingsWithFewerTriangles) {
  BuildPitch();
  // Red balls and posts across the pitch, some that stay put (merged) and one that rolls.
  std::vector<Vec3> centres;
  Transform* rolling = nullptr;
  for (int i = 0; i < 6; ++i) {
    GameObject& thing = GameObject::Create("Round");
    // The first piece, a capsule, is the one moved before each drawing.
    if (i == 0) rolling = &thing.GetTransform();
    auto& renderer = thing.AddComponent<MeshRenderer>();
    renderer.primitive = i % 2 ? PrimitiveKind::Sphere : PrimitiveKind::Capsule;
    renderer.color = {0.9f, 0.1f, 0.1f, 1.0f};
    // x runs from -2.5 to 2.5 and z from 1 to 8.5, so the pieces stand apart and at different
    // distances from the camera.
    centres.push_back({-2.5f + i, 0.6f, 1.0f + 1.5f * i});
    thing.GetTransform().SetPosition(centres.back());
    thing.GetTransform().SetLocalScale(Vec3(0.6f));
  }
  auto drawAt = [&](float scale, const std::string& artifact) {
    Screen::SetRenderScale(scale);
    // A move just large enough to count, so this piece stays out of the merged scenery. Three
    // calls add up to 0.003, which leaves the stored centres good enough to sample.
    rolling->SetPosition(rolling->Position() + Vec3(0.0f, 0.0f, 0.001f));
    NullRenderer predicted;
    // Counted after the scale and the move but before drawing, so both renderers work on the same
    // scene.
    predicted.RenderFrame();
    const Image image = Draw(artifact);
    EXPECT_EQ(RenderSystem::LastStats().triangles, predicted.Stats().triangles)
        << "the triangles drawn are those the null renderer counts";
    for (Vec3 centre : centres) {
      const Color pixel = PixelAt(image, camera->WorldToScreenPoint(centre));
      EXPECT_TRUE(pixel.r > 0.5f && pixel.g < 0.3f) << "each round thing still shows at " << scale;
    }
    return RenderSystem::LastStats();
  };

  // Drawn for its effect alone, its figures dropped, so that full and half both come from a scene
  // that has already been drawn once.
  drawAt(1.0f, "round-full-scale.png");
  const FrameStats full = drawAt(1.0f, "round-full-scale.png");
  const FrameStats half = drawAt(0.5f, "round-half-scale.png");
  EXPECT_EQ(full.renderHeight, 960);
  EXPECT_EQ(half.renderHeight, 480);
  EXPECT_GT(full.mergedRenderers, 0u);
  EXPECT_LT(half.triangles, full.triangles);
  EXPECT_EQ(half.merges, full.merges) << "the merged scenery keeps every tier";
  EXPECT_EQ(half.sceneDrawCalls, full.sceneDrawCalls + 1) << "only the scaling is added";
}

TEST_F(RenderedSceneTest, CountsTheDrawsItIssuesAsTheNullRendererPredictsAndShowsThemOnTheOverlay) {
  BuildPitch();
  for (int i = 0; i < 20; ++i) {
    GameObject& pickup = GameObject::Create("Pickup");
    auto& renderer = pickup.AddComponent<MeshRenderer>();
    renderer.primitive = i % 2 ? PrimitiveKind::Sphere : PrimitiveKind::Cone;
    // Pieces 0, 5, 10 and 15 are see-through, so opaque, transparent and shadow drawing all enter
    // the counts.
    renderer.color = i % 5 == 0 ? Color{1, 0.8f, 0, 0.6f} : Color{1, 0.8f, 0, 1};
    renderer.blobShadow = true;
    pickup.GetTransform().SetPosition({-3.0f + 0.3f * i, 1.0f, 0.5f * i});
  }
  auto ui = UiBatch::Collect().SubscribeScoped([](UiBatch& batch) {
    UiText text;
    text.text = "12.5K";
    batch.Text(text);
    batch.NineSlice({});
  });

  // Counts the frame before the real one runs, with the same scene and the same subscriber.
  NullRenderer predicted;
  predicted.RenderFrame();
  Step();
  const FrameStats drawn = RenderSystem::LastStats();
  EXPECT_EQ(drawn.drawCalls, predicted.Stats().drawCalls);
  EXPECT_EQ(drawn.sceneDrawCalls, predicted.Stats().sceneDrawCalls);
  EXPECT_LE(drawn.drawCalls, Renderer::kDrawCallBudget);

  // The scene is the same for both pictures and the statistics switch is all that is changed
  // between them, so differing pixels come from the overlay.
  const Image without = Draw("no-overlay.png");
  RenderSettings::Current().showStats = true;
  const Image with = Draw("overlay.png");
  EXPECT_EQ(RenderSystem::LastStats().uiDrawCalls, drawn.uiDrawCalls + 1) << "the overlay's text";
  int changed = 0;
  for (int y = 0; y < 80; ++y) {
    // Rows count from the top here, so this is a 160 x 80 block in the upper left corner, 12800
    // pixels in all.
    for (int x = 0; x < 160; ++x) changed += with.At(x, y) != without.At(x, y) ? 1 : 0;
  }
  EXPECT_GT(changed, 200) << "overlay text in the top-left corner";
}

}  // namespace
}  // namespace platform
