// The committed sounds are exactly what the tool makes today, the tool makes the same bytes on every
// run, and every sound starts, peaks and ends the way the game relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

#include "tests/support/TempDir.h"
#include "tools/soundgen/SoundWriter.h"

namespace soundgen::test {
namespace {

const std::filesystem::path kCommitted = std::filesystem::path(CK_CONTENT_DIR) / "sounds";

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SoundFiles, TheCommittedFilesAreWhatTheToolMakesAndNothingElse) {
  ck::test::TempDir fresh;
  std::string error;
  ASSERT_TRUE(WriteAll(fresh.Path(), error)) << error;
  std::set<std::string> made, committed;
  for (const auto& entry : std::filesystem::directory_iterator(fresh.Path()))
    made.insert(entry.path().filename());
  for (const auto& entry : std::filesystem::directory_iterator(kCommitted)) {
    committed.insert(entry.path().filename());
  }
  EXPECT_EQ(committed, made) << "remake content/sounds with soundgen";
  for (const std::string& name : made) {
    EXPECT_EQ(ReadBytes(kCommitted / name), ReadBytes(fresh / name))
        << name << " is out of step with soundgen";
  }
}

TEST(SoundFiles, EveryRunMakesTheSameSamples) {
  for (const SoundRecipe& recipe : SoundCatalog()) {
    EXPECT_EQ(Render(recipe).samples, Render(recipe).samples) << recipe.name;
  }
}

TEST(SoundFiles, EachSoundIsAudibleWithoutClippingAndEndsInSilence) {
  for (const SoundRecipe& recipe : SoundCatalog()) {
    const platform::PcmSound sound = Render(recipe);
    ASSERT_FALSE(sound.samples.empty()) << recipe.name;
    int peak = 0;
    for (std::int16_t s : sound.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 32767 / 4) << recipe.name << " is too quiet to hear";
    EXPECT_LT(peak, 32767) << recipe.name << " reaches full scale";
    if (recipe.name != "ambience") {
      EXPECT_LT(std::abs(sound.samples.back()), 64) << recipe.name << " ends with a click";
    }
  }
}

// The capture test finds the kick by its first loud sample; the kick must not creep in.
TEST(SoundFiles, TheKickIsLoudFromItsFirstMillisecond) {
  const auto& catalog = SoundCatalog();
  const auto kick =
      std::find_if(catalog.begin(), catalog.end(), [](const SoundRecipe& s) { return s.name == "kick"; });
  ASSERT_NE(kick, catalog.end());
  const platform::PcmSound sound = Render(*kick);
  const size_t firstMillisecond = static_cast<size_t>(kSampleRate / 1000);
  int peak = 0;
  for (size_t i = 0; i < firstMillisecond; ++i)
    peak = std::max(peak, std::abs(static_cast<int>(sound.samples[i])));
  EXPECT_GT(peak, 32767 / 4);
}

// The ambience loops with no seam: its last sample leads into its first as any two neighbours do.
TEST(SoundFiles, TheAmbienceLoopsWithoutASeam) {
  const auto& catalog = SoundCatalog();
  const auto ambience =
      std::find_if(catalog.begin(), catalog.end(), [](const SoundRecipe& s) { return s.name == "ambience"; });
  ASSERT_NE(ambience, catalog.end());
  const auto& s = Render(*ambience).samples;
  double largestStep = 0.0;
  for (size_t i = 1; i < s.size(); ++i)
    largestStep = std::max(largestStep, std::abs(double(s[i]) - s[i - 1]));
  EXPECT_LE(std::abs(double(s.front()) - s.back()), largestStep);
}

}  // namespace
}  // namespace soundgen::test
