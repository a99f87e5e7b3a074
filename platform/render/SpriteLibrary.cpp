#include "SpriteLibrary.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <glm/gtc/constants.hpp>

#include "platform/core/SceneManager.h"
#include "platform/log/Log.h"

namespace platform {
namespace {

constexpr int kBuiltInSize = 64;

// Coverage of a pixel by a shape given its signed distance (negative inside), one pixel of smoothing.
float Coverage(float signedDistance) {
  return std::clamp(0.5f - signedDistance, 0.0f, 1.0f);
}

using AlphaAt = float (*)(float x, float y, float size);

void DrawInto(Image& image, int size, AlphaAt alphaAt) {
  image = Image(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      image.Set(x, y, Color{1.0f, 1.0f, 1.0f, alphaAt(x + 0.5f, y + 0.5f, static_cast<float>(size))});
    }
  }
}

// A drawn shape: drawn again, the same, when a renderer needs its pixels after letting them go.
std::shared_ptr<const Image> Draw(int size, AlphaAt alphaAt) {
  auto image = std::make_shared<Image>();
  DrawInto(*image, size, alphaAt);
  image->remake = [size, alphaAt](Image& again) {
    DrawInto(again, size, alphaAt);
    return true;
  };
  return image;
}

// A sprite file: decoded again when a renderer needs its pixels after letting them go.
bool LoadSprite(const std::filesystem::path& path, Image& image, std::string& error) {
  if (!Image::LoadPng(path, image, error)) return false;
  image.remake = [path](Image& again) { return Image::LoadPng(path, again); };
  return true;
}

std::shared_ptr<const Image> MakeBuiltIn(std::string_view name) {
  if (name == SpriteLibrary::kWhite) {
    return Draw(4, [](float, float, float) { return 1.0f; });
  }
  if (name == "circle") {
    return Draw(kBuiltInSize, [](float x, float y, float s) {
      return Coverage(std::hypot(x - s / 2, y - s / 2) - s / 2 + 1.0f);
    });
  }
  if (name == "soft") {
    return Draw(kBuiltInSize, [](float x, float y, float s) {
      const float r = std::hypot(x - s / 2, y - s / 2) / (s / 2);
      const float t = std::clamp(1.0f - r, 0.0f, 1.0f);
      return t * t * (3.0f - 2.0f * t);
    });
  }
  if (name == "rounded") {
    return Draw(kBuiltInSize, [](float x, float y, float s) {
      const float r = static_cast<float>(SpriteLibrary::kRoundedBorder);
      const float dx = std::max(std::abs(x - s / 2) - (s / 2 - r), 0.0f);
      const float dy = std::max(std::abs(y - s / 2) - (s / 2 - r), 0.0f);
      return Coverage(std::hypot(dx, dy) - r + 1.0f);
    });
  }
  if (name == "ring") {
    return Draw(kBuiltInSize, [](float x, float y, float s) {
      return Coverage(std::abs(std::hypot(x - s / 2, y - s / 2) - s * 0.4f) - s * 0.08f);
    });
  }
  if (name == "star") {
    return Draw(kBuiltInSize, [](float x, float y, float s) {
      // Five points: the radius swings between an inner and an outer one with the angle.
      const float dx = x - s / 2, dy = s / 2 - y;
      const float angle = std::atan2(dx, dy);
      const float t = std::abs(std::fmod(angle * 5.0f / glm::two_pi<float>() + 10.0f, 1.0f) - 0.5f) * 2.0f;
      const float radius = s * (0.2f + 0.28f * t);
      return Coverage(std::hypot(dx, dy) - radius);
    });
  }
  if (name == "rays") {
    return Draw(kBuiltInSize * 2, [](float x, float y, float s) {
      // Twelve soft wedges around the centre, fading outward: a turning background behind a prize.
      const float angle = std::atan2(x - s / 2, y - s / 2);
      const float wedge = 0.5f + 0.5f * std::cos(angle * 12.0f);
      const float fade = std::clamp(1.0f - std::hypot(x - s / 2, y - s / 2) / (s / 2), 0.0f, 1.0f);
      return std::clamp((wedge - 0.4f) * 4.0f, 0.0f, 1.0f) * fade;
    });
  }
  if (name == "arrow") {
    return Draw(kBuiltInSize, [](float x, float y, float s) {
      // Pointing right: inside when |y - centre| is below the edge that narrows toward the tip.
      const float half = (s - x) * 0.5f;
      return Coverage(std::abs(y - s / 2) - half) * Coverage(s * 0.1f - x);
    });
  }
  return nullptr;
}

// Sprite names come from content files; they may name sub-folders but never leave content/sprites.
bool IsSafeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return false;
  return name.find("..") == std::string_view::npos;
}

struct Library {
  std::map<std::string, std::shared_ptr<const Image>, std::less<>> sprites;
  std::set<std::string, std::less<>> reported;
  // Whether each sprite asked about has no see-through pixel, worked out once per picture.
  std::map<std::string, bool, std::less<>> opaque;
};

bool HasNoSeeThroughPixel(const Image& image) {
  if (image.Empty()) return false;
  // Usually asked in the frame that first uses the sprite, before the renderer lets its pixels go.
  std::vector<std::uint8_t> remade;
  const std::vector<std::uint8_t>* pixels = image.PixelsToUpload(remade);
  if (!pixels) return false;
  const size_t step = static_cast<size_t>(image.BytesPerPixel());
  for (size_t alpha = step - 1; alpha < pixels->size(); alpha += step) {
    if ((*pixels)[alpha] != 255) return false;
  }
  return true;
}

Library& Sprites() {
  static Library library;
  return library;
}

}  // namespace

std::shared_ptr<const Image> SpriteLibrary::Get(std::string_view name) {
  if (name.empty()) name = kWhite;
  Library& library = Sprites();
  if (auto found = library.sprites.find(name); found != library.sprites.end()) return found->second;
  std::shared_ptr<const Image> image = MakeBuiltIn(name);
  if (!image && IsSafeName(name)) {
    auto loaded = std::make_shared<Image>();
    const auto path = SceneManager::ContentRoot() / "sprites" / (std::string(name) + ".png");
    std::string error;
    if (!std::filesystem::exists(path)) {
      // reported below as not found
    } else if (LoadSprite(path, *loaded, error)) {
      image = loaded;
    } else {
      // Remembered as white: a sprite drawn every frame must not be read and decoded every frame.
      SceneManager::ReportContentError(error + "; drawing sprite \"" + std::string(name) + "\" plain white");
      image = Get(kWhite);
      library.sprites.emplace(std::string(name), image);
      return image;
    }
  }
  if (!image) {
    if (library.reported.insert(std::string(name)).second) {
      Log::Warning("Sprite \"" + std::string(name) + "\" not found; drawing it plain white");
    }
    return Get(kWhite);
  }
  library.sprites.emplace(std::string(name), image);
  return image;
}

bool SpriteLibrary::IsOpaque(std::string_view name) {
  if (name.empty()) name = kWhite;
  if (auto known = Sprites().opaque.find(name); known != Sprites().opaque.end()) return known->second;
  const bool opaque = HasNoSeeThroughPixel(*Get(name));
  Sprites().opaque.emplace(std::string(name), opaque);
  return opaque;
}

void SpriteLibrary::Add(std::string name, std::shared_ptr<const Image> image) {
  if (!image || image->Empty()) return;
  Library& library = Sprites();
  library.opaque.erase(name);
  library.sprites[std::move(name)] = std::move(image);
}

void SpriteLibrary::Clear() {
  Sprites() = Library{};
}

}  // namespace platform
