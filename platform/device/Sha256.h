// SHA-256 and HMAC-SHA256, enough for the device id's derivation.
//
// The device id is the only hash the game computes on its start; doing it here instead of through the
// TLS stack's crypto library keeps that library (and its provider and configuration set-up, a
// millisecond and several MiB resident) off the start of a run that never talks to a server.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

class Sha256 {
 public:
  static constexpr size_t kDigestBytes = 32;
  static constexpr size_t kBlockBytes = 64;
  using Digest = std::array<unsigned char, kDigestBytes>;

  Sha256();
  void Update(const unsigned char* data, size_t size);
  void Update(std::string_view text) {
    Update(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  Digest Finish();

  static Digest Of(std::string_view text);
  static Digest Hmac(const unsigned char* key, size_t keySize, std::string_view message);

 private:
  void Compress(const unsigned char* block);

  std::array<uint32_t, 8> _state;
  std::array<unsigned char, kBlockBytes> _block{};
  size_t _blockUsed = 0;
  uint64_t _totalBytes = 0;
};

}  // namespace platform
