// The README's screenshots, made again by the real game from their replays and compared with the
// kept pictures in docs/screenshots/: the renderer may draw the same frame another way, but not so
// that it looks different.
//
// The shots are read from scripts/make-screenshots (the one list of them). A picture passes when the
// mean difference over all pixels is tiny and only a sliver of pixels differ noticeably, which leaves
// room for edges that fall a pixel apart but none for a missing or recoloured object. Every picture
// made, and for a failure a picture of where it differs, is kept under the build directory
// (artifacts/).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/render/Image.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

struct Shot {
  std::string name;
  std::string replay;
  std::vector<std::string> extra;
};

void PrintTo(const Shot& shot, std::ostream* os) {
  *os << shot.name;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The "picture|replay|extra options|line" entries of make-screenshots' SHOTS list.
std::vector<Shot> KeptShots() {
  std::ifstream script(std::string(CK_SOURCE_DIR) + "/scripts/make-screenshots");
  const std::regex entry(R"re(^\s*"([a-z0-9-]+)\|([^|]+)\|([^|]*)\|[^"]*"\s*$)re");
  std::vector<Shot> shots;
  for (std::string line; std::getline(script, line);) {
    std::smatch match;
    if (std::regex_match(line, match, entry)) shots.push_back({match[1], match[2], Words(match[3])});
  }
  return shots;
}

std::filesystem::path ArtifactPath(const std::string& name) {
  const char* dir = std::getenv("CK_ARTIFACT_DIR");
  const std::filesystem::path base =
      dir && *dir ? std::filesystem::path(dir) : std::filesystem::current_path() / "artifacts";
  std::filesystem::create_directories(base);
  return base / name;
}

// Runs curvekick on SDL's offscreen driver from the source folder (replays name their files from
// there); returns the exit code, with standard error in `err`.
int RunCurvekick(const ck::test::TempDir& dir, std::vector<std::string> arguments, std::string& err) {
  arguments.insert(arguments.begin(), CK_CURVEKICK_BINARY);
  std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen"};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string(*entry).rfind("SDL_VIDEODRIVER=", 0) != 0) env.push_back(*entry);
  }
  std::vector<char*> argv, envp;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::filesystem::path errPath = dir / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addchdir_np(&actions, CK_SOURCE_DIR);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream errFile(errPath);
  err.assign(std::istreambuf_iterator<char>(errFile), {});
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Difference {
  double mean = 0.0;        // of the largest channel difference per pixel, in 0..255
  double noticeable = 0.0;  // share of pixels that differ by more than kNoticeable in some channel
  static constexpr int kNoticeable = 24;
};

Difference Compare(const platform::Image& kept, const platform::Image& made, platform::Image& where) {
  Difference difference;
  where = platform::Image(kept.width, kept.height);
  std::size_t noticeable = 0;
  double total = 0.0;
  for (int y = 0; y < kept.height; ++y) {
    for (int x = 0; x < kept.width; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * kept.width + x) * 4;
      int most = 0;
      for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(kept.pixels[at + c] - made.pixels[at + c]));
      total += most;
      if (most > Difference::kNoticeable) ++noticeable;
      const auto shade = static_cast<std::uint8_t>(std::min(255, most * 4));
      where.pixels[at] = where.pixels[at + 1] = where.pixels[at + 2] = shade;
      where.pixels[at + 3] = 255;
    }
  }
  const double pixels = static_cast<double>(kept.width) * kept.height;
  difference.mean = total / pixels;
  difference.noticeable = static_cast<double>(noticeable) / pixels;
  return difference;
}

class KeptScreenshotsTest : public testing::TestWithParam<Shot> {};

TEST_P(KeptScreenshotsTest, LooksAsTheKeptPicture) {
  const Shot& shot = GetParam();
  platform::Image kept;
  ASSERT_TRUE(
      platform::Image::LoadPng(std::string(CK_SOURCE_DIR) + "/docs/screenshots/" + shot.name + ".png", kept));
  ck::test::TempDir dir;
  const std::filesystem::path madePath = ArtifactPath("kept-" + shot.name + ".png");
  std::vector<std::string> arguments = {"--replay", "replays/" + shot.replay, "--data-dir",
                                        (dir / "data").string()};
  arguments.insert(arguments.end(), shot.extra.begin(), shot.extra.end());
  arguments.insert(arguments.end(), {"--screenshot", madePath.string()});
  std::string err;
  const int exitCode = RunCurvekick(dir, arguments, err);
  if (exitCode == 2 && err.find("No OpenGL 3.3 context") != std::string::npos) {
    GTEST_SKIP() << "no OpenGL context on this machine";
  }
  ASSERT_EQ(exitCode, 0) << err;
  platform::Image made;
  ASSERT_TRUE(platform::Image::LoadPng(madePath, made));
  ASSERT_EQ(made.width, kept.width);
  ASSERT_EQ(made.height, kept.height);

  platform::Image where;
  const Difference difference = Compare(kept, made, where);
  const bool same = difference.mean <= 1.0 && difference.noticeable <= 0.002;
  RecordProperty("mean_difference", std::to_string(difference.mean));
  RecordProperty("noticeable_share", std::to_string(difference.noticeable));
  if (!same) where.WritePng(ArtifactPath("kept-" + shot.name + "-difference.png"));
  EXPECT_TRUE(same) << shot.name << ": mean difference " << difference.mean << " of 255, "
                    << difference.noticeable * 100 << "% of the pixels differ by more than "
                    << Difference::kNoticeable << "; see " << madePath;
}

INSTANTIATE_TEST_SUITE_P(Readme, KeptScreenshotsTest, testing::ValuesIn(KeptShots()),
                         [](const testing::TestParamInfo<Shot>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// The list itself must be there: an empty one would pass for nothing.
TEST(KeptScreenshots, TheListOfShotsIsRead) {
  EXPECT_GE(KeptShots().size(), 5u);
}

}  // namespace
