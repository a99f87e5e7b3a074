// A fingerprint of the live scene: every live object's name, activity, position, rotation and scale,
// bit for bit, in creation order. Two runs that did the same thing end with the same digest, so a
// replay can show that it reproduced a run, and a differing digest says at once that it did not.
#pragma once

#include <cstdint>
#include <string>

namespace curvekick {

class SceneDigest {
 public:
  static std::uint64_t Compute();
  // Sixteen hex digits.
  static std::string ToText(std::uint64_t digest);
  // One line per live object ("name active x y z"), to find where two runs parted.
  static std::string Describe();
};

}  // namespace curvekick
