/*
 * Input of any length is gathered into 64-byte blocks, and every full block is folded into eight
 * 32-bit state words that end up as the digest. Update gathers and calls Compress; Finish sends
 * the padding and the length through Update too, writes the state out and resets the object for a
 * new message. A partly filled block is held between calls, so the bytes must arrive in message
 * order. Of and Hmac run this sequence on local objects and keep nothing between calls.
 */
#include "Sha256.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace platform {
namespace {

constexpr std::array<uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<uint32_t, 8> kInitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// `bits` must stay within 1 to 31: a shift by the full 32 would be undefined.
constexpr uint32_t RotateRight(uint32_t value, int bits) {
  return value >> bits | value << (32 - bits);
}

// A byte is widened before its shift so that a high top byte cannot overflow a signed int. Bytes
// 01 02 03 04 give 0x01020304 on any machine.
uint32_t ReadBigEndian(const unsigned char* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

Sha256::Sha256() : _state(kInitialState) {}

void Sha256::Compress(const unsigned char* block) {
  std::array<uint32_t, 64> schedule;
  for (size_t i = 0; i < 16; ++i) schedule[i] = ReadBigEndian(block + 4 * i);
  // Each further word depends on those 2, 7, 15 and 16 places back, so the schedule must be filled
  // in ascending order.
  for (size_t i = 16; i < 64; ++i) {
    const uint32_t w15 = schedule[i - 15];
    const uint32_t w2 = schedule[i - 2];
    const uint32_t s0 = RotateRight(w15, 7) ^ RotateRight(w15, 18) ^ (w15 >> 3);
    const uint32_t s1 = RotateRight(w2, 17) ^ RotateRight(w2, 19) ^ (w2 >> 10);
    schedule[i] = schedule[i - 16] + s0 + schedule[i - 7] + s1;
  }
  uint32_t a = _state[0], b = _state[1], c = _state[2], d = _state[3];
  uint32_t e = _state[4], f = _state[5], g = _state[6], h = _state[7];
  for (size_t i = 0; i < 64; ++i) {
    const uint32_t s1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
    const uint32_t choice = (e & f) ^ (~e & g);
    const uint32_t t1 = h + s1 + choice + kRoundConstants[i] + schedule[i];
    const uint32_t s0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
    const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const uint32_t t2 = s0 + majority;
    // The words shift from the last to the first so that each is read before it is overwritten;
    // `e` needs the old `d`.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // Adding instead of assigning chains this block to the earlier ones; the sums wrap modulo 2^32,
  // as SHA-256 requires.
  _state[0] += a;
  _state[1] += b;
  _state[2] += c;
  _state[3] += d;
  _state[4] += e;
  _state[5] += f;
  _state[6] += g;
  _state[7] += h;
}

void Sha256::Update(const unsigned char* data, size_t size) {
  _totalBytes += size;
  while (size > 0) {
    // With 60 bytes held and 10 arriving, 4 complete the block and the next pass stores the other
    // 6 at its start.
    const size_t taken = std::min(size, kBlockBytes - _blockUsed);
    std::memcpy(_block.data() + _blockUsed, data, taken);
    _blockUsed += taken;
    data += taken;
    size -= taken;
    if (_blockUsed == kBlockBytes) {
      Compress(_block.data());
      _blockUsed = 0;
    }
  }
}

Sha256::Digest Sha256::Finish() {
  // Taken before the padding, which Update counts as well.
  const uint64_t totalBits = _totalBytes * 8;
  static constexpr unsigned char kEndMark = 0x80;
  static constexpr std::array<unsigned char, kBlockBytes> kZeros{};
  Update(&kEndMark, 1);
  // Pad with zeros so that the 8-byte length ends a block.
  const size_t zeros = (kBlockBytes + kBlockBytes - 8 - _blockUsed) % kBlockBytes;
  // After a 3-byte message and the mark, 4 bytes are used: 120 - 4 = 116, modulo 64 is 52, and 4 +
  // 52 + 8 = 64. A 60-byte message gets 59 zeros and spills into a second block.
  Update(kZeros.data(), zeros);
  std::array<unsigned char, 8> length;
  for (size_t i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(totalBits >> (56 - 8 * i));
  Update(length.data(), length.size());
  assert(_blockUsed == 0);
  Digest digest;
  for (size_t i = 0; i < 8; ++i) {
    for (size_t j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<unsigned char>(_state[i] >> (24 - 8 * j));
  }
  *this = Sha256();
  return digest;
}

Sha256::Digest Sha256::Of(std::string_view text) {
  Sha256 hash;
  hash.Update(text);
  return hash.Finish();
}

Sha256::Digest Sha256::Hmac(const unsigned char* key, size_t keySize, std::string_view message) {
  std::array<unsigned char, kBlockBytes> paddedKey{};
  // A key over 64 bytes is replaced by its digest; a shorter one keeps the zeros behind it. An
  // empty key is never read.
  if (keySize > kBlockBytes) {
    Sha256 keyHash;
    keyHash.Update(key, keySize);
    const Digest hashedKey = keyHash.Finish();
    std::memcpy(paddedKey.data(), hashedKey.data(), hashedKey.size());
  } else if (keySize > 0) {
    std::memcpy(paddedKey.data(), key, keySize);
  }
  std::array<unsigned char, kBlockBytes> pad;
  for (size_t i = 0; i < kBlockBytes; ++i) pad[i] = paddedKey[i] ^ 0x36;
  Sha256 inner;
  inner.Update(pad.data(), pad.size());
  inner.Update(message);
  const Digest innerDigest = inner.Finish();
  // Built from `paddedKey` again, since `pad` still holds the inner mask.
  for (size_t i = 0; i < kBlockBytes; ++i) pad[i] = paddedKey[i] ^ 0x5c;
  Sha256 outer;
  outer.Update(pad.data(), pad.size());
  outer.Update(innerDigest.data(), innerDigest.size());
  return outer.Finish();
}

}  // namespace platform
