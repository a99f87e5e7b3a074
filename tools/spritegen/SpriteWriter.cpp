#include "tools/spritegen/SpriteWriter.h"

#include <stb_image_write.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace spritegen {
namespace {

void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

bool WriteFile(const std::filesystem::path& path, const void* data, size_t size, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

std::string BorderText(const SpriteSpec& item) {
  if (!item.border) return "-";
  const NineSlice& b = *item.border;
  return std::to_string(b.left) + ", " + std::to_string(b.bottom) + ", " + std::to_string(b.right) + ", " +
         std::to_string(b.top);
}

}  // namespace

std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> png;
  if (!stbi_write_png_to_func(&AppendBytes, &png, width, height, 4, rgba.data(), width * 4)) png.clear();
  return png;
}

std::vector<std::uint8_t> RenderPng(const SpriteSpec& item) {
  const Canvas canvas = Render(item);
  return EncodePng(canvas.Width(), canvas.Height(), canvas.ToRgba8());
}

std::string ReadmeText() {
  std::ostringstream text;
  text
      << "# Sprites\n\n"
         "Every picture here is drawn by `tools/spritegen` from anti-aliased signed-distance shapes; none "
         "is\n"
         "painted by hand. Do not edit the PNG files: change the tool and remake them all with\n\n"
         "    build/<preset>/tools/spritegen/spritegen content/sprites\n\n"
         "(this README is written by the same command). The output is the same byte for byte on every run;\n"
         "test_tools_spritegen fails when the files here fall out of step with the tool.\n\n"
         "Files are straight-alpha RGBA. Fully transparent pixels carry their neighbours' colour, so\n"
         "filtering shows no dark fringe. White or light-grey sprites are meant to be tinted by the image's\n"
         "colour. The renderer finds a sprite by its name: `coin` is `coin.png`.\n\n"
         "Nine-slice borders are in the sprite's pixels, in the interface's order: left, bottom, right, top\n"
         "(an image's `sliceBorder` with `sliced` on). The rows and columns between the borders are "
         "uniform,\n"
         "so they stretch without seams.\n\n"
         "| sprite | size | nine-slice border | what it shows |\n"
         "|---|---|---|---|\n";
  for (const SpriteSpec& item : SpriteCatalog()) {
    text << "| `" << item.name << "` | " << item.width << " x " << item.height << " | " << BorderText(item)
         << " | " << item.note << " |\n";
  }
  if (const SpriteSpec* hand = FindSprite("hand")) {
    const Vec2 tip = HandFingertip();
    char line[256];
    std::snprintf(line, sizeof line,
                  "\nThe hand's fingertip is at pixel (%.0f, %.0f) of `hand` (from the top left); as a pivot "
                  "(from the bottom left) that is (%.2f, %.2f).\n",
                  tip.x, tip.y, tip.x / static_cast<float>(hand->width),
                  1.0f - tip.y / static_cast<float>(hand->height));
    text << line;
  }
  return text.str();
}

bool WriteAll(const std::filesystem::path& directory, std::string& error) {
  std::error_code code;
  std::filesystem::create_directories(directory, code);
  if (code) {
    error = "cannot create " + directory.string() + ": " + code.message();
    return false;
  }
  for (const SpriteSpec& item : SpriteCatalog()) {
    const std::vector<std::uint8_t> png = RenderPng(item);
    const auto path = directory / (std::string(item.name) + ".png");
    if (png.empty()) {
      error = "cannot encode " + path.string();
      return false;
    }
    if (!WriteFile(path, png.data(), png.size(), error)) return false;
  }
  const std::string readme = ReadmeText();
  return WriteFile(directory / "README.md", readme.data(), readme.size(), error);
}

}  // namespace spritegen
