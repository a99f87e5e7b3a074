/*
 * Tests where a 9:16 picture lands in a window, how window points map into it, and how images
 * keep, lose, remake and save their pixels. The image tests write PNG files to a temporary
 * directory and judge a failure twice: by the returned value and by the errors a LogCapture
 * gathers while it is in scope.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/log/Log.h"
#include "platform/render/Image.h"
#include "platform/render/Letterbox.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

TEST(LetterboxTest, FitsThePortraitPictureIntoAnyWindow) {
  struct Case {
    int width, height;
    PixelRect expected;
  };
  const Case cases[] = {
      {540, 960, {0, 0, 540, 960}},      // exact
      {1080, 1920, {0, 0, 1080, 1920}},  // high DPI
      {1000, 960, {230, 0, 540, 960}},   // wide: bars left and right
      {540, 1200, {0, 120, 540, 960}},   // tall: bars top and bottom
      {541, 960, {0, 0, 540, 960}},      // one pixel too wide
      {0, 0, {0, 0, 1, 1}},              // minimised
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // The tighter side sets the size and the spare is halved: 1000x960 gives a width of 960 * 9 /
    // 16 = 540 and bars of (1000 - 540) / 2 = 230. One spare pixel halves to 0, and an empty
    // window still yields a 1x1 rectangle.
    EXPECT_EQ(Letterbox(c.width, c.height, 9, 16), c.expected);
  }
}

TEST(LetterboxTest, WindowPointsMapToPicturePixelsFromTheBottomLeft) {
  const PixelRect picture = Letterbox(2000, 1920, 9, 16);  // 1080 wide at x 460
  // Points are scaled to pixels first, then shifted and flipped: 230 * 2 - 460 = 0 across, and the
  // window's top edge becomes 1920 up.
  EXPECT_EQ(WindowToPicture({230, 0}, 2.0f, 1920, picture), (Vec2{0, 1920}));
  EXPECT_EQ(WindowToPicture({500, 480}, 2.0f, 1920, picture), (Vec2{540, 960}));
  // A point on a bar is not clamped to the picture: 100 * 2 - 460 = -260.
  EXPECT_LT(WindowToPicture({100, 480}, 2.0f, 1920, picture).x, 0.0f);
}

TEST(ImageTest, PngRoundTripAndUnreadableFiles) {
  ck::test::TempDir dir;
  Image image(3, 2);
  image.Set(0, 0, {1, 0, 0, 1});
  image.Set(2, 1, {0, 0.5f, 1, 0.25f});
  // Nothing here makes the "sub" directory, so the write has to create it.
  const auto path = dir.Path() / "sub" / "picture.png";
  ASSERT_TRUE(image.WritePng(path));
  Image read;
  ASSERT_TRUE(Image::LoadPng(path, read));
  EXPECT_EQ(read.width, 3);
  // Stored bytes are compared, so the rounding of 0.5 and 0.25 to 8 bits when they were set does
  // not matter.
  EXPECT_EQ(read.pixels, image.pixels);
  EXPECT_EQ(read.At(5, 5), Color{0.0f}) << "outside reads as transparent";

  LogCapture capture;
  EXPECT_FALSE(Image::LoadPng(dir.Write("broken.png", "not a png"), read));
  EXPECT_FALSE(Image().WritePng(dir.Path() / "empty.png"));
  // One error from the unreadable file, one from the image without pixels.
  EXPECT_EQ(capture.Texts(LogChannel::Error).size(), 2u);
}

// A picture whose pixels were let go (or never were whole) must not be read past their end: what can
// be made again is, what cannot is reported.
TEST(ImageTest, PixelsLetGoAreMadeAgainOrReportedNeverReadPastTheirEnd) {
  Image drawn(2, 2);
  drawn.Set(1, 1, {1, 0, 0, 1});
  const std::vector<std::uint8_t> original = drawn.pixels;
  int remakes = 0;
  drawn.remake = [&](Image& again) {
    ++remakes;
    again = Image(2, 2);
    again.Set(1, 1, {1, 0, 0, 1});
    return true;
  };
  drawn.ReleasePixels();
  EXPECT_TRUE(drawn.pixels.empty());
  EXPECT_EQ(drawn.At(1, 1), Color{0.0f}) << "transparent while let go";
  std::vector<std::uint8_t> scratch;
  const auto* remade = drawn.PixelsToUpload(scratch);
  ASSERT_NE(remade, nullptr);
  EXPECT_EQ(*remade, original);
  ck::test::TempDir dir;
  ASSERT_TRUE(drawn.WritePng(dir.Path() / "remade.png")) << "written from the remade pixels";
  Image read;
  ASSERT_TRUE(Image::LoadPng(dir.Path() / "remade.png", read));
  EXPECT_EQ(read.pixels, original);
  // Once for the upload and once for the write: remade pixels are handed out but not kept in the
  // image.
  EXPECT_EQ(remakes, 2);

  Image inMemory(2, 2);
  inMemory.ReleasePixels();
  EXPECT_EQ(inMemory.pixels.size(), 16u) << "nothing could make them again, so they stay";

  struct Case {
    const char* what;
    Image image;
  };
  Image shortOnes(4, 4);
  // A 4x4 RGBA picture needs 64 bytes, and pixel (3, 3) would start at byte 60, far past these 5.
  shortOnes.pixels.resize(5);
  Image resized(4, 4);
  // Cleared by hand, the image keeps its 4x4 size with no bytes behind it, so the remake has to
  // match that size to be accepted.
  resized.pixels.clear();
  resized.remake = [](Image& again) {
    again = Image(8, 8);  // the file changed under the running game
    return true;
  };
  Image gone(4, 4);
  gone.pixels.clear();
  gone.remake = [](Image&) { return false; };
  for (Case& c : std::vector<Case>{
           {"short, no remake", shortOnes}, {"remade at another size", resized}, {"remake fails", gone}}) {
    SCOPED_TRACE(c.what);
    LogCapture capture;
    EXPECT_EQ(c.image.PixelsToUpload(scratch), nullptr);
    EXPECT_EQ(c.image.At(3, 3), Color{0.0f});
    EXPECT_FALSE(c.image.WritePng(dir.Path() / "never.png"));
    EXPECT_EQ(capture.Texts(LogChannel::Error).size(), 2u) << "the upload and the write, each reported";
  }
}

TEST(ImageTest, AWriteTheDiskRefusesIsAFailure) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // The encoder's own file writes went unchecked: a full disk left an empty file reported as written.
  LogCapture capture;
  // /dev/full opens normally and refuses the data with "no space left", so the failure shows only
  // once bytes are written out.
  EXPECT_FALSE(Image(64, 64).WritePng("/dev/full"));
  const auto errors = capture.Texts(LogChannel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("/dev/full: No space left on device"), std::string::npos) << errors[0];
}

TEST(ImageTest, CoveragePicturesReadAsWhiteWithTheirAlphaAndSaveSo) {
  ck::test::TempDir dir;
  Image coverage(2, 1, PixelFormat::Coverage8);
  EXPECT_EQ(coverage.pixels.size(), 2u) << "one byte per pixel";
  coverage.Set(1, 0, {0.2f, 0.3f, 0.4f, 0.6f});
  EXPECT_EQ(coverage.At(0, 0), (Color{1, 1, 1, 0}));
  EXPECT_NEAR(coverage.At(1, 0).a, 0.6f, 0.003f);
  EXPECT_EQ(Color(coverage.At(1, 0)).r, 1.0f) << "colour is not stored, always white";

  const auto path = dir.Path() / "coverage.png";
  ASSERT_TRUE(coverage.WritePng(path));
  Image read;
  ASSERT_TRUE(Image::LoadPng(path, read));
  EXPECT_EQ(read.format, PixelFormat::Rgba8);
  // The file holds full RGBA, so the one-byte format does not come back: each pixel reads as white
  // plus its alpha, here 0 and 0.6 * 255 = 153.
  EXPECT_EQ(read.pixels, (std::vector<std::uint8_t>{255, 255, 255, 0, 255, 255, 255, 153}));
}

}  // namespace
}  // namespace platform
