// A PNG read back for inspection, and small colour tests on its pixels.
#pragma once

#include <stb_image.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace spritegen::test {

// Channels run from 0 to 255 but are held as ints, so sums and differences in the colour tests
// cannot wrap.
struct Pixel {
  int r = 0, g = 0, b = 0, a = 0;
};

struct SpriteImage {
  int width = 0;
  int height = 0;
  // Four bytes per pixel, row after row from the top, with no padding.
  std::vector<std::uint8_t> rgba;

  bool Empty() const { return width == 0; }
  // Coordinates are not checked. In a picture 128 wide, pixel (3, 2) starts at byte (2 * 128 + 3)
  // * 4 = 1036.
  Pixel At(int x, int y) const {
    const std::uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  static SpriteImage Load(const std::filesystem::path& path) {
    SpriteImage image;
    int channels = 0;
    // The final 4 makes stb convert to RGBA whatever the file holds; `channels` receives the
    // file's own count and is not used.
    stbi_uc* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
    if (!data) return {};
    // The pixels are copied because stb owns its buffer, which is freed next.
    image.rgba.assign(data, data + static_cast<size_t>(image.width) * image.height * 4);
    stbi_image_free(data);
    return image;
  }
  // Same result as Load, for a PNG held in memory.
  static SpriteImage Decode(const std::vector<std::uint8_t>& png) {
    SpriteImage image;
    int channels = 0;
    stbi_uc* data = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &image.width,
                                          &image.height, &channels, 4);
    if (!data) return {};
    image.rgba.assign(data, data + static_cast<size_t>(image.width) * image.height * 4);
    stbi_image_free(data);
    return image;
  }
};

}  // namespace spritegen::test
