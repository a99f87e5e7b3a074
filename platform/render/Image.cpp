/*
 * Holds a picture's pixels on the CPU, one byte of coverage or four bytes of RGBA each, and moves
 * them between memory, PNG files and whoever uploads them. The pixel buffer can be dropped when
 * the image has a remake callback, so size and format stay valid while the bytes are gone. Reading
 * one pixel then gives zero, while writing a PNG and fetching pixels for upload run the callback
 * to get the bytes back. Failures are logged, except in the load overload that hands its message
 * to the caller.
 */
#include "platform/render/Image.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include <stb_image.h>
#include <stb_image_write.h>

#include "platform/log/Log.h"

namespace platform {
namespace {

// Every write and the close are checked: a full disk shows up at either, and a picture cut short must
// not pass for a written one. A regular file left half written is removed.
bool WriteWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                    std::string& reason) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
    // A signal can interrupt the write before any byte is taken, so it is tried again. A short
    // write just advances the offset and the loop sends the rest.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    written += static_cast<size_t>(put);
  }
  if (written < bytes.size()) reason = std::strerror(errno);
  // The first failure keeps its message; close runs either way so the descriptor is not leaked.
  if (::close(fd) != 0 && reason.empty()) reason = std::strerror(errno);
  if (reason.empty()) return true;
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error)) std::filesystem::remove(path, error);
  return false;
}

}  // namespace

Color Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height || pixels.size() < PixelBytes()) return Color{0.0f};
  // Widening y first keeps the product out of int range limits. With width 4, x 1 and y 2 the
  // index is 9, so an RGBA pixel starts at byte 36.
  const size_t index = static_cast<size_t>(y) * width + x;
  if (format == PixelFormat::Coverage8) return Color{1.0f, 1.0f, 1.0f, pixels[index] / 255.0f};
  const std::uint8_t* p = &pixels[index * 4];
  return Color{p[0], p[1], p[2], p[3]} / 255.0f;
}

void Image::Set(int x, int y, Color color) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  // Clamps before rounding, so 1.2 stores 255 and 0.5 (127.5) stores 128.
  const auto byte = [](float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
  };
  const size_t index = static_cast<size_t>(y) * width + x;
  // A coverage picture keeps only alpha; the colour channels are dropped, and At gives them back
  // as white.
  if (format == PixelFormat::Coverage8) {
    pixels[index] = byte(color.a);
    return;
  }
  std::uint8_t* p = &pixels[index * 4];
  for (int i = 0; i < 4; ++i) p[i] = byte(color[i]);
}

bool Image::LoadPng(const std::filesystem::path& path, Image& image) {
  std::string error;
  if (LoadPng(path, image, error)) return true;
  Log::Error(error);
  return false;
}

bool Image::LoadPng(const std::filesystem::path& path, Image& image, std::string& error) {
  int w = 0, h = 0, channels = 0;
  // The final 4 makes stb return four channels whatever the file holds, which the size of the copy
  // below relies on.
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!data) {
    error =
        "Cannot read image " + path.string() + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "?");
    return false;
  }
  image.width = w;
  image.height = h;
  image.format = PixelFormat::Rgba8;
  image.pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

bool Image::WritePng(const std::filesystem::path& path) const {
  if (Empty()) {
    Log::Error("Cannot write an empty image to " + path.string());
    return false;
  }
  std::vector<std::uint8_t> remade;
  if (pixels.size() < PixelBytes()) {
    if (!PixelsToUpload(remade)) return false;  // reported
    Image whole = *this;
    whole.pixels = std::move(remade);
    // Recurses once at most: the remade buffer has exactly PixelBytes() bytes, so the copy skips
    // this branch.
    return whole.WritePng(path);
  }
  std::error_code ignored;
  // An error here is ignored because a missing directory makes the later open fail, and that is
  // reported.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  std::vector<std::uint8_t> expanded;
  const std::uint8_t* rgba = pixels.data();
  if (format == PixelFormat::Coverage8) {
    // Coverage becomes white with alpha: a byte of 128 is written as 255, 255, 255, 128.
    expanded.assign(pixels.size() * 4, 255);
    for (size_t i = 0; i < pixels.size(); ++i) expanded[i * 4 + 3] = pixels[i];
    rgba = expanded.data();
  }
  std::vector<std::uint8_t> encoded;
  const auto append = [](void* context, void* data, int size) {
    auto* bytes = static_cast<const std::uint8_t*>(data);
    static_cast<std::vector<std::uint8_t>*>(context)->insert(
        static_cast<std::vector<std::uint8_t>*>(context)->end(), bytes, bytes + size);
  };
  if (!stbi_write_png_to_func(append, &encoded, width, height, 4, rgba, width * 4)) {
    Log::Error("Cannot encode image " + path.string());
    return false;
  }
  std::string reason;
  if (!WriteWholeFile(path, encoded, reason)) {
    Log::Error("Cannot write image " + path.string() + ": " + reason);
    return false;
  }
  return true;
}

// The result points at this image's own pixels or at scratch, so it lasts only as long as that
// buffer is left alone. Null means the remake was absent, failed, or gave another size or format.
const std::vector<std::uint8_t>* Image::PixelsToUpload(std::vector<std::uint8_t>& scratch) const {
  const size_t bytes = PixelBytes();
  if (pixels.size() >= bytes) return &pixels;
  if (remake) {
    Image again;
    if (remake(again) && again.width == width && again.height == height && again.format == format &&
        again.pixels.size() == bytes) {
      scratch = std::move(again.pixels);
      return &scratch;
    }
  }
  Log::Error("The pixels of a " + std::to_string(width) + "x" + std::to_string(height) +
             " picture cannot be made again");
  return nullptr;
}

// Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
// Without a remake the pixels stay, as nothing could restore them.
void Image::ReleasePixels() const {
  if (!remake) return;
  // Sound: a picture with a remake is always made non-const by its owner (see the header).
  std::vector<std::uint8_t>().swap(const_cast<Image*>(this)->pixels);
}

}  // namespace platform
