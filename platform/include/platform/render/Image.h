// A picture in memory (rows top to bottom) and its PNG file form: RGBA8, or one coverage byte per
// pixel for pictures that are white with an alpha (font atlases: a quarter of the memory, in RAM and
// in the texture).
//
// A picture made from a source it can be made from again (a sprite file, a drawn shape, a baked font)
// carries `remake`. A renderer lets such a picture's pixels go once they are a texture, so they are
// not held twice, and has them made again only when it must upload them afresh (a renderer made
// anew). Its width, height and format stay; only the pixel bytes come and go.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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
  std::vector<std::uint8_t> pixels;  // width * height * BytesPerPixel(), or none once let go
  // Makes the same picture again into its argument (false, reported, when the source is gone). Empty
  // for pictures that exist only in memory: those keep their pixels.
  std::function<bool(Image&)> remake;

  Image() = default;
  Image(int w, int h, PixelFormat f = PixelFormat::Rgba8)
      : width(w), height(h), format(f), pixels(static_cast<size_t>(w) * h * BytesPerPixel(), 0) {}
  int BytesPerPixel() const { return format == PixelFormat::Coverage8 ? 1 : 4; }
  bool Empty() const { return width <= 0 || height <= 0; }
  size_t PixelBytes() const { return Empty() ? 0 : static_cast<size_t>(width) * height * BytesPerPixel(); }
  // x from the left, y from the top; transparent outside the picture or while its pixels are let go.
  Color At(int x, int y) const;
  void Set(int x, int y, Color color);

  // false (and an Error line naming the file) when the file cannot be read or written. Files are
  // RGBA; a coverage picture is written as white with its alpha.
  static bool LoadPng(const std::filesystem::path& path, Image& image);
  // As LoadPng, but the reason goes to `error` instead of the log.
  static bool LoadPng(const std::filesystem::path& path, Image& image, std::string& error);
  bool WritePng(const std::filesystem::path& path) const;

  // The pixels to upload: the picture's own, or, once let go, made again into `scratch`. Null when
  // they cannot be had in full (the remake failed or no longer matches the picture's size).
  const std::vector<std::uint8_t>* PixelsToUpload(std::vector<std::uint8_t>& scratch) const;
  // Lets the pixels go when the picture can make them again; a picture without `remake` keeps them.
  // Only for pictures their owner made as non-const objects (every picture with a `remake` is), and
  // on the thread that draws.
  void ReleasePixels() const;
};

}  // namespace platform
