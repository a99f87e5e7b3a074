/*
 * Collects name and value pairs in order and encodes them as an application/x-www-form-urlencoded
 * body.
 */
#include "platform/net/HttpForm.h"

namespace platform {
namespace {

bool IsKeptAsIs(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         byte == '*' || byte == '-' || byte == '.' || byte == '_';
}

}  // namespace

HttpForm& HttpForm::Add(std::string name, std::string value) {
  _fields.emplace_back(std::move(name), std::move(value));
  return *this;
}

// Returns the first of several equal names. The pointer refers into _fields, so a later Add may
// invalidate it.
const std::string* HttpForm::Find(std::string_view name) const {
  for (const auto& [fieldName, value] : _fields) {
    if (fieldName == name) return &value;
  }
  return nullptr;
}

std::string HttpForm::Encode() const {
  std::string encoded;
  for (const auto& [name, value] : _fields) {
    // Every earlier field wrote at least "=", so an empty string here means the first field.
    if (!encoded.empty()) encoded += '&';
    encoded += EncodeComponent(name);
    encoded += '=';
    encoded += EncodeComponent(value);
  }
  return encoded;
}

// "a b&" becomes "a+b%26".
std::string HttpForm::EncodeComponent(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size() * 3);
  for (char c : text) {
    // A negative char would shift to a negative index into kHex.
    const auto byte = static_cast<unsigned char>(c);
    if (IsKeptAsIs(byte)) {
      encoded += c;
    } else if (byte == ' ') {
      encoded += '+';
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

}  // namespace platform
