// The committed sprites are exactly what the tool draws today, and the tool draws the same bytes on
// every run.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "tests/support/TempDir.h"
#include "tests/tools/spritegen/SpriteImage.h"
#include "tools/spritegen/SpriteWriter.h"

namespace spritegen::test {
namespace {

// CK_CONTENT_DIR is a macro, so the place of the committed sprites is fixed when the test is
// compiled.
const std::filesystem::path kCommitted = std::filesystem::path(CK_CONTENT_DIR) / "sprites";

// Binary mode keeps line endings as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream buffer iterators take every byte, whitespace included. As with ReadText, a file that
// cannot be opened gives an empty result.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Names the first differing pixel, or returns empty when the pictures are the same.
std::string FirstDifference(const SpriteImage& committed, const SpriteImage& fresh) {
  // Sizes are compared first because the loops below use the fresh picture's bounds to index both
  // pictures.
  if (committed.width != fresh.width || committed.height != fresh.height) {
    return "size " + std::to_string(committed.width) + "x" + std::to_string(committed.height) + " vs " +
           std::to_string(fresh.width) + "x" + std::to_string(fresh.height);
  }
  // Rows are scanned from the top and each row from the left, so the pixel reported is the first
  // one in that order.
  for (int y = 0; y < fresh.height; ++y) {
    for (int x = 0; x < fresh.width; ++x) {
      const Pixel a = committed.At(x, y), b = fresh.At(x, y);
      if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a) {
        std::ostringstream text;
        // The channels are ints, so they print as numbers; 8-bit values would be streamed as
        // characters.
        text << "pixel (" << x << ", " << y << ") is " << a.r << "," << a.g << "," << a.b << "," << a.a
             << " but the tool draws " << b.r << "," << b.g << "," << b.b << "," << b.a;
        return text.str();
      }
    }
  }
  return {};
}

// Draws the whole catalogue once into a temporary directory that the tests of this suite share.
// They only read from it, so their order does not matter.
class SpriteFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fresh_ = new ck::test::TempDir();
    std::string error;
    // ASSERT_TRUE returns from the function on failure, which is why the setup has to return void.
    ASSERT_TRUE(WriteAll(fresh_->Path(), error)) << error;
  }
  static void TearDownTestSuite() {
    // Deleting the TempDir also removes the drawn files from disk, so no path into it may be used
    // after this.
    delete fresh_;
    fresh_ = nullptr;
  }
  static ck::test::TempDir* fresh_;
};

ck::test::TempDir* SpriteFilesTest::fresh_ = nullptr;

// Compares decoded pixels, so a PNG that is compressed differently but shows the same picture
// still passes. The README is compared byte for byte.
TEST_F(SpriteFilesTest, CommittedSpritesMatchWhatTheToolDraws) {
  for (const SpriteSpec& item : SpriteCatalog()) {
    const std::string file = std::string(item.name) + ".png";
    const SpriteImage committed = SpriteImage::Load(kCommitted / file);
    // A picture that failed to load has width 0. Stopping here names the file to remake instead of
    // reporting a size of 0x0.
    ASSERT_FALSE(committed.Empty()) << kCommitted / file << " is missing or unreadable; remake the sprites";
    const SpriteImage fresh = SpriteImage::Load(fresh_->Path() / file);
    ASSERT_FALSE(fresh.Empty()) << file;
    EXPECT_EQ(FirstDifference(committed, fresh), "") << file << " is out of date; remake the sprites";
  }
  EXPECT_EQ(ReadText(kCommitted / "README.md"), ReadText(fresh_->Path() / "README.md"))
      << "content/sprites/README.md is out of date; remake the sprites";
}

// The reverse of the test above: it walks the directory and looks each picture up in the
// catalogue, so a picture left behind after its sprite is removed or renamed is caught.
TEST_F(SpriteFilesTest, NoCommittedPictureIsUnknownToTheTool) {
  std::set<std::string> stray;
  for (const auto& entry : std::filesystem::directory_iterator(kCommitted)) {
    // README.md lives in the same directory and is not a sprite.
    if (entry.path().extension() != ".png") continue;
    if (!FindSprite(entry.path().stem().string())) stray.insert(entry.path().filename().string());
  }
  // The message is evaluated only on failure, when the set has at least one entry, so begin() is
  // never dereferenced on an empty set.
  EXPECT_TRUE(stray.empty()) << "not drawn by the tool: " << *stray.begin();
}

TEST_F(SpriteFilesTest, DrawingAgainGivesTheSameBytes) {
  for (std::string_view name : {"coin", "hint_curve_left", "panel_rounded", "emoji_victory"}) {
    const SpriteSpec* item = FindSprite(name);
    ASSERT_NE(item, nullptr) << name;
    // This second drawing stays in memory and is compared with the file from the suite's setup,
    // encoded bytes and all.
    const std::vector<std::uint8_t> again = RenderPng(*item);
    EXPECT_EQ(again, ReadBytes(fresh_->Path() / (std::string(name) + ".png"))) << name;
  }
}

TEST(SpriteWriterTest, AnUnwritableDirectoryIsReportedByName) {
  ck::test::TempDir dir;
  // A plain file in place of the parent directory makes creation fail for any user, whereas
  // removed write permission would not stop root.
  const auto blocker = dir.Write("taken", "a file where the directory should be");
  std::string error;
  EXPECT_FALSE(WriteAll(blocker / "sprites", error));
  EXPECT_NE(error.find((blocker / "sprites").string()), std::string::npos) << error;
}

}  // namespace
}  // namespace spritegen::test
