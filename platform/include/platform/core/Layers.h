// Physics layers: 32 named slots, the first three fixed by the game's content.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

class Layers {
 public:
  static constexpr int kCount = 32;
  static constexpr int kDefault = 0;
  static constexpr int kIgnoreAtEnd = 1;
  static constexpr int kNonTargatableRayObj = 2;

  static int NameToLayer(std::string_view name);   // -1 when unknown
  static std::string_view LayerToName(int layer);  // "" when unnamed or out of range
  // Bits of the named layers; unknown names add nothing (Warning line).
  static uint32_t Mask(std::initializer_list<std::string_view> names);
  // Names a free slot (3..31). False when the slot is fixed or out of range.
  static bool Define(int layer, std::string name);
};

}  // namespace platform
