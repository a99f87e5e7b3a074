/*
 * Checks SHA-256 and its HMAC against known results, compared as lower-case hex so that a mismatch
 * prints readably. One text is also hashed through an object that is fed in pieces and then
 * finished, and its raw digest has to equal the one-shot result.
 */
#include "platform/device/Sha256.h"

#include <gtest/gtest.h>

#include <string>

using platform::Sha256;

namespace {

std::string Hex(const Sha256::Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : digest) {
    // High nibble first, so the byte 0xba becomes "ba", the order the expected strings use.
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

std::string Repeated(char c, size_t count) {
  return std::string(count, c);
}

}  // namespace

// The published test vectors, with lengths on both sides of the padding's block boundary.
TEST(Sha256, DigestsMatchThePublishedVectors) {
  struct Case {
    std::string message;
    const char* digest;
  };
  // With padding, 0 and 3 bytes fit one 64-byte block. 56 do not, as the 0x80 byte and the 8-byte
  // length make 65. A million is exactly 15625 blocks, so the padding fills a block of its own.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {Repeated('a', 1000000), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(Sha256::Of(c.message)), c.digest) << c.message.size() << " bytes";
  }
  // Fed in uneven pieces, the same digest as in one piece.
  const std::string text = Repeated('x', 200);
  Sha256 pieces;
  // The position moves by the old step before the step grows: pieces of 1, 3, 7, 15, 31 and 63
  // bytes, then at 120 a request for 127 that substr cuts to the 80 left.
  for (size_t at = 0, step = 1; at < text.size(); at += step, step = step * 2 + 1) {
    pieces.Update(std::string_view(text).substr(at, step));
  }
  EXPECT_EQ(pieces.Finish(), Sha256::Of(text));
}

// RFC 4231's cases 1, 2, 3, 4, 6 and 7: short keys, a key of the block's size and keys longer
// than a block.
TEST(Sha256, HmacMatchesTheRfc4231Vectors) {
  struct Case {
    std::string key;
    std::string message;
    const char* mac;
  };
  std::string counting;
  // The key is the 25 bytes 0x01 to 0x19.
  for (int i = 1; i <= 25; ++i) counting += static_cast<char>(i);
  const Case cases[] = {
      {Repeated('\x0b', 20), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {Repeated('\xaa', 20), Repeated('\xdd', 50),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {counting, Repeated('\xcd', 50), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {Repeated('\xaa', 131), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {Repeated('\xaa', 131),
       "This is a test using a larger than block-size key and a larger than block-size data. The key "
       "needs to be hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const Case& c : cases) {
    const auto* key = reinterpret_cast<const unsigned char*>(c.key.data());
    EXPECT_EQ(Hex(Sha256::Hmac(key, c.key.size(), c.message)), c.mac) << c.message;
  }
}
