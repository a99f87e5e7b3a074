// Writes every sound of the catalog as NAME.wav (16-bit PCM, mono, 22,050 Hz) into a directory,
// with the directory's README.
#pragma once

#include <filesystem>
#include <string>

#include "platform/audio/WavFile.h"
#include "tools/soundgen/SoundCatalog.h"

namespace soundgen {

platform::PcmSound Render(const SoundRecipe& recipe);
std::string ReadmeText();
// False with a message naming the file or directory on the first failure.
bool WriteAll(const std::filesystem::path& directory, std::string& error);

}  // namespace soundgen
