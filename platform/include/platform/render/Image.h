// A picture in memory (rows top to bottom) and its PNG file form: RGBA8, or one coverage byte per
// pixel for pictures that are white with an alpha (font atlases: a quarter of the memory, in RAM and
// in the texture).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace platform {

enum class PixelFormat {
  Rgba8,     // red, green, blue, alpha
  Coverage8  // alpha only; red, green and blue are 1
};

struct Image {
  int width = 0;
  int height = 0;
  PixelFormat format = PixelFormat::Rgba8;
  std::vector<std::uint8_t> pixels;  // width * height * BytesPerPixel()

  Image() = default;
  Image(int w, int h, PixelFormat f = PixelFormat::Rgba8)
      : width(w), height(h), format(f), pixels(static_cast<size_t>(w) * h * BytesPerPixel(), 0) {}
  int BytesPerPixel() const { return format == PixelFormat::Coverage8 ? 1 : 4; }
  bool Empty() const { return width <= 0 || height <= 0; }
  // x from the left, y from the top.
  Color At(int x, int y) const;
  void Set(int x, int y, Color color);

  // false (and an Error line naming the file) when the file cannot be read or written. Files are
  // RGBA; a coverage picture is written as white with its alpha.
  static bool LoadPng(const std::filesystem::path& path, Image& image);
  // As LoadPng, but the reason goes to `error` instead of the log.
  static bool LoadPng(const std::filesystem::path& path, Image& image, std::string& error);
  bool WritePng(const std::filesystem::path& path) const;
};

}  // namespace platform
