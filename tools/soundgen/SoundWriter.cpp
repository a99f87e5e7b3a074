#include "tools/soundgen/SoundWriter.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace soundgen {

platform::PcmSound Render(const SoundRecipe& recipe) {
  platform::PcmSound sound;
  sound.sampleRate = kSampleRate;
  sound.channels = 1;
  sound.samples = ToPcm16(recipe.make());
  return sound;
}

std::string ReadmeText() {
  std::string text =
      "# Sounds\n\n"
      "Every sound here is synthesised by `tools/soundgen` from seeded noise, oscillators, filters and\n"
      "envelopes; none is recorded or taken from elsewhere. Do not edit the WAV files: change the tool and\n"
      "remake them all with\n\n"
      "    build/<preset>/tools/soundgen/soundgen content/sounds\n\n"
      "(this README is written by the same command). The output is the same byte for byte on every run;\n"
      "test_tools_soundgen fails when the files here fall out of step with the tool.\n\n"
      "Files are 16-bit PCM, mono, 22,050 Hz. The game plays a sound by its name: `kick` is `kick.wav`.\n\n"
      "| sound | length | what it is for |\n|---|---|---|\n";
  for (const SoundRecipe& recipe : SoundCatalog()) {
    const platform::PcmSound sound = Render(recipe);
    char length[32];
    std::snprintf(length, sizeof length, "%.2f s", sound.Seconds());
    text += "| `" + recipe.name + "` | " + length + " | " + recipe.description + " |\n";
  }
  return text;
}

bool WriteAll(const std::filesystem::path& directory, std::string& error) {
  std::error_code made;
  std::filesystem::create_directories(directory, made);
  if (made || !std::filesystem::is_directory(directory)) {
    error = "cannot create " + directory.string() + (made ? ": " + made.message() : "");
    return false;
  }
  for (const SoundRecipe& recipe : SoundCatalog()) {
    if (!platform::WavFile::Write(directory / (recipe.name + ".wav"), Render(recipe), error)) return false;
  }
  std::ofstream readme(directory / "README.md", std::ios::binary | std::ios::trunc);
  readme << ReadmeText();
  if (!readme) {
    error = "cannot write " + (directory / "README.md").string();
    return false;
  }
  return true;
}

}  // namespace soundgen
