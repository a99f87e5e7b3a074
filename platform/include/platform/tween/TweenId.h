// Identity of a pooled tween record, and the small enumerations the handles and records share.
// Identity: a slot index and the generation of that slot. A record that is
// recycled gets a new generation, so an old handle no longer reaches it.
#pragma once

#include <cstdint>

namespace platform {

enum class LoopType : std::uint8_t {
  Restart,  // every loop starts again from the start value
  Yoyo,     // every other loop runs backward, to the start value
};

namespace tween_detail {

inline constexpr std::uint32_t kNoIndex = 0xffffffffu;

enum class ValueKind : std::uint8_t {
  None,  // no value: delayed calls, sequence callbacks
  Float,
  Int,
  Vec2,
  Vec3,
  Vec4,  // also colours
  Quat,
  Path,   // Vec3 through points
  Shake,  // Vec3 around its start value
  Sequence,
};

struct TweenId {
  std::uint32_t index = kNoIndex;
  std::uint32_t generation = 0;
  bool operator==(const TweenId&) const = default;
};

}  // namespace tween_detail
}  // namespace platform
