/*
 * Checks what the sprite library hands out when a picture can't be had: the shared white one, with
 * a single log line however often it is asked for. Sprites are looked up under the content root,
 * here a temporary directory. The library and the scene manager keep static state, so the fixture
 * clears both around each test; otherwise a failure remembered from one test could silence the
 * next.
 */
#include "platform/render/SpriteLibrary.h"

#include <gtest/gtest.h>

#include "platform/core/SceneManager.h"
#include "platform/log/Log.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

class SpriteFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    SceneManager::Reset();
    SceneManager::SetContentRoot(content.Path());
    SpriteLibrary::Clear();
  }
  void TearDown() override {
    SpriteLibrary::Clear();
    SceneManager::Reset();
  }
  ck::test::TempDir content;
};

TEST_F(SpriteFiles, ASpriteThatFailsToDecodeIsReportedOnceAndDrawnWhite) {
  content.Write("sprites/broken.png", "not a png");
  LogCapture capture;
  std::shared_ptr<const Image> first;
  // Drawn every frame: it used to be read and decoded again each time, with an error line each.
  for (int frame = 0; frame < 100; ++frame) first = SpriteLibrary::Get("broken");
  // Compares pointers: the fallback is the very same image, not a white copy.
  EXPECT_EQ(first, SpriteLibrary::Get(SpriteLibrary::kWhite));
  const auto errors = capture.Texts(LogChannel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("broken.png"), std::string::npos) << errors[0];
  EXPECT_EQ(SceneManager::ContentErrorCount(), 1) << "a run driven by a bot fails on it";
}

// Unlike a file that can't be decoded, an absent one is logged as a warning and does not raise the
// content error count.
TEST_F(SpriteFiles, AMissingSpriteIsAWarningOnce) {
  LogCapture capture;
  for (int frame = 0; frame < 3; ++frame)
    EXPECT_EQ(SpriteLibrary::Get("absent"), SpriteLibrary::Get("white"));
  EXPECT_EQ(capture.Count(LogChannel::Warning), 1u);
  EXPECT_EQ(capture.Count(LogChannel::Error), 0u);
  EXPECT_EQ(SceneManager::ContentErrorCount(), 0);
}

}  // namespace
}  // namespace platform
