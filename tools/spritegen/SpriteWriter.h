// Writes the catalog's sprites as PNG files and the README that lists them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/spritegen/SpriteCatalog.h"

namespace spritegen {

// PNG bytes of straight-alpha RGBA8 rows. The same pixels always give the same bytes.
std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba);
std::vector<std::uint8_t> RenderPng(const SpriteSpec& item);

std::string ReadmeText();

// Writes every sprite and README.md into `directory` (created if needed). On failure returns false
// with `error` naming the file.
bool WriteAll(const std::filesystem::path& directory, std::string& error);

}  // namespace spritegen
