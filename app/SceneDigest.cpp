/*
 * Reduces the scene to one 64-bit number by feeding each live object's fields into a running hash,
 * in the order ForEachLiveObject visits them. Compute and Describe walk the same objects, but the
 * text leaves out rotation and scale, so two runs can differ in digest and still print the same
 * lines.
 */
#include "app/SceneDigest.h"

#include <bit>
#include <cstdio>
#include <string_view>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace curvekick {
namespace {

// FNV-1a: small, and stable across builds and machines (unlike std::hash).
class Fnv1a {
 public:
  void Add(std::string_view bytes) {
    for (unsigned char byte : bytes) {
      _hash ^= byte;
      _hash *= 0x100000001b3ull;
    }
  }
  // Takes the lowest byte first by shifting, so the machine's byte order has no effect: 0x01020304
  // goes in as 04, 03, 02, 01.
  void Add(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) AddByte(value >> shift);
  }
  void Add(float value) { Add(std::bit_cast<std::uint32_t>(value + 0.0f)); }  // -0 and +0 alike
  void AddByte(std::uint32_t byte) {
    _hash ^= byte & 0xffu;
    _hash *= 0x100000001b3ull;
  }
  std::uint64_t Value() const { return _hash; }

 private:
  std::uint64_t _hash = 0xcbf29ce484222325ull;
};

}  // namespace

std::uint64_t SceneDigest::Compute() {
  Fnv1a hash;
  platform::ForEachLiveObject([&hash](const platform::GameObject& object) {
    hash.Add(object.Name());
    hash.AddByte(object.ActiveInHierarchy() ? 1 : 0);
    const platform::Transform& transform = object.GetTransform();
    const platform::Vec3 position = transform.Position();
    const platform::Quat rotation = transform.Rotation();
    const platform::Vec3 scale = transform.LocalScale();
    for (float value : {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w,
                        scale.x, scale.y, scale.z}) {
      hash.Add(value);
    }
  });
  return hash.Value();
}

std::string SceneDigest::Describe() {
  std::string text;
  platform::ForEachLiveObject([&text](const platform::GameObject& object) {
    const platform::Vec3 p = object.GetTransform().Position();
    char line[160];
    // Nine significant digits are enough to tell any two different floats apart.
    std::snprintf(line, sizeof line, " %d %.9g %.9g %.9g\n", object.ActiveInHierarchy() ? 1 : 0, p.x, p.y,
                  p.z);
    text += object.Name() + line;
  });
  return text;
}

std::string SceneDigest::ToText(std::uint64_t digest) {
  // Sixteen digits and the terminator; zero padding keeps the width, so 0xab becomes
  // 00000000000000ab.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
  return text;
}

}  // namespace curvekick
