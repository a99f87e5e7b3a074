// An RGBA8 picture in memory (rows top to bottom) and its PNG file form.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/core/Math.h"

namespace platform {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4

  Image() = default;
  Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}
  bool Empty() const { return width <= 0 || height <= 0; }
  // x from the left, y from the top.
  Color At(int x, int y) const;
  void Set(int x, int y, Color color);

  // false (and an Error line naming the file) when the file cannot be read or written.
  static bool LoadPng(const std::filesystem::path& path, Image& image);
  bool WritePng(const std::filesystem::path& path) const;
};

}  // namespace platform
