/*
 * Maps layer names to numbers and builds bit masks from them, over one shared table that starts
 * with three names and can be extended with Define.
 */
#include "platform/core/Layers.h"

#include <array>

#include "platform/log/Log.h"

namespace platform {

namespace {

// Define refuses the layers 0 to 2.
constexpr int kFixedLayers = 3;

std::array<std::string, Layers::kCount>& Names() {
  static std::array<std::string, Layers::kCount> names = [] {
    std::array<std::string, Layers::kCount> initial;
    initial[Layers::kDefault] = "Default";
    initial[Layers::kIgnoreAtEnd] = "IgnoreAtEnd";
    initial[Layers::kNonTargatableRayObj] = "NonTargatableRayObj";
    return initial;
  }();
  return names;
}

}  // namespace

int Layers::NameToLayer(std::string_view name) {
  // Undefined layers hold an empty name, so an empty argument would otherwise match the first of
  // them.
  if (name.empty()) return -1;
  const auto& names = Names();
  for (int layer = 0; layer < kCount; ++layer) {
    if (names[layer] == name) return layer;
  }
  return -1;
}

std::string_view Layers::LayerToName(int layer) {
  if (layer < 0 || layer >= kCount) return {};
  return Names()[layer];
}

uint32_t Layers::Mask(std::initializer_list<std::string_view> names) {
  uint32_t mask = 0;
  for (std::string_view name : names) {
    int layer = NameToLayer(name);
    if (layer < 0) {
      Log::Warning("Unknown layer \"" + std::string(name) + "\" left out of a mask");
      continue;
    }
    // Layers 3 and 5 give 8 | 32 = 40.
    mask |= 1u << layer;
  }
  return mask;
}

bool Layers::Define(int layer, std::string name) {
  if (layer < kFixedLayers || layer >= kCount || name.empty()) return false;
  Names()[layer] = std::move(name);
  return true;
}

}  // namespace platform
