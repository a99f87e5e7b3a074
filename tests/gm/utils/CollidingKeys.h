// Map keys built to collide in a JSON map's index, as an attacker who knows the hash would build them:
// every key is eight bytes, and the hash of each has the same low 24 bits, so all of them want the
// same slot of any index up to 2^24 slots. The hash is a chain of invertible steps, so each key is
// computed from the hash wanted; keys whose bytes would need escaping in a JSON text are skipped.
//
// Two hashes: the reader's unkeyed hash under this process's seed (JsonObject::HashSeed), and the
// fixed, unseeded hash the reader once had, which the same keys would have flooded.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace colliding_keys {

inline std::uint64_t InverseOf(std::uint64_t odd) {
  std::uint64_t inverse = odd;  // Newton's iteration doubles the correct low bits each time
  for (int i = 0; i < 6; ++i) inverse *= 2 - odd * inverse;
  return inverse;
}

inline std::uint64_t UndoXorShift(std::uint64_t value, int shift) {
  std::uint64_t result = value;
  for (int done = shift; done < 64; done += shift) result = value ^ (result >> shift);
  return result;
}

inline bool UsableInJsonText(std::uint64_t word) {
  for (int i = 0; i < 8; ++i) {
    const auto byte = static_cast<unsigned char>(word >> (8 * i));
    if (byte < 0x20 || byte == '"' || byte == '\\' || byte == 0x7F) return false;
  }
  return true;
}

inline std::string KeyOf(std::uint64_t word) {
  std::string key(8, '\0');
  std::memcpy(key.data(), &word, 8);
  return key;
}

enum class Hash { Seeded, OldUnseeded };

// `count` distinct keys whose hashes all end in the same 24 bits.
inline std::vector<std::string> Build(std::size_t count, Hash hash, std::uint64_t seed) {
  constexpr std::uint64_t kLength = 0x9E3779B97F4A7C15ULL;
  constexpr std::uint64_t kWord = 0xFF51AFD7ED558CCDULL;
  constexpr std::uint64_t kLast = 0xC4CEB9FE1A85EC53ULL;
  std::vector<std::string> keys;
  keys.reserve(count);
  for (std::uint64_t i = 1; keys.size() < count; ++i) {
    const std::uint64_t wanted = (i << 24) | 0x5A5A5A;
    const std::uint64_t mixed = UndoXorShift(wanted, 29) * InverseOf(kLast);
    std::uint64_t word;
    if (hash == Hash::Seeded) {
      // seed ^ (8 * kLength) ^ word, times kLast, xor-shifted by 29.
      word = mixed ^ seed ^ (8 * kLength);
    } else {
      // ((kLength ^ 8) ^ word) * kWord, xor-shifted by 32, then times kLast and xor-shifted by 29.
      word = (UndoXorShift(mixed, 32) * InverseOf(kWord)) ^ (kLength ^ 8);
    }
    if (UsableInJsonText(word)) keys.push_back(KeyOf(word));
  }
  return keys;
}

// {"key":0,"key":1,...} for the keys in turn.
inline std::string ObjectText(const std::vector<std::string>& keys) {
  std::string text = "{";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) text += ',';
    text += '"' + keys[i] + "\":" + std::to_string(i);
  }
  return text + "}";
}

}  // namespace colliding_keys
