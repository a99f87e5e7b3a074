// The JSON reader of the client: turns a server answer or a stored settings text into JsonValue trees.
//
// It is deliberately forgiving, because server answers are read, not validated: a malformed text gives
// null for the object or list it breaks (and so for every value around it), text after the first
// complete value is ignored, separators between members are optional and repeated ones are skipped.
// The one failure a caller sees is a \u escape without four hexadecimal digits: Deserialize throws
// JsonParseError, TryDeserialize returns false with the message.
//
// Numbers: a number's text runs up to the next white space or one of {}[],:" . A text with a "." is
// read as a 64-bit float, any other as a signed 64-bit integer; a text that does not parse as its kind
// gives 0 of that kind. Exception: a valid JSON number with no "." that an integer cannot hold (an
// exponent, as in 1E-05, or more digits than 64 bits) is read as a float rather than lost as 0.
//
// Malformed, besides broken syntax: a string the text ends in, and a closing bracket, comma or colon
// where a value belongs. An unknown word (not true, false or null) is null after a colon or at the top,
// and malformed in a list or as a key.
//
// Strings: the escapes \" \\ \/ \b \f \n \r \t and \uXXXX are decoded (a surrogate pair gives one UTF-8
// code point, a lone surrogate U+FFFD); any other escaped character stands for itself. Other bytes
// are kept as they are.
//
// A UTF-8 byte-order mark at the very start of the text is skipped.
//
// Containers nested deeper than kMaxDepth levels make the text malformed, so a hostile text cannot
// exhaust the stack.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "gm/utils/JsonValue.h"

namespace ZintarUtils {

class JsonParseError : public std::runtime_error {
 public:
  JsonParseError(const std::string& message, std::size_t offset)
      : std::runtime_error(message), _offset(offset) {}
  // Byte offset in the text where reading failed.
  std::size_t Offset() const { return _offset; }

 private:
  std::size_t _offset;
};

class Json {
 public:
  static constexpr int kMaxDepth = 512;

  // The value of the first JSON value in `text`; null when `text` is null (std::nullopt or a null
  // pointer), empty or malformed. Throws JsonParseError on a malformed \u escape.
  static JsonValue Deserialize(std::optional<std::string_view> text);
  static JsonValue Deserialize(const char* text);

  // Like Deserialize, but reports a reader failure as false with its message instead of throwing.
  static bool TryDeserialize(std::optional<std::string_view> text, JsonValue& value, std::string& error);
  static bool TryDeserialize(const char* text, JsonValue& value, std::string& error);

  // Canonical JSON text of a value: no white space, map keys in byte order, floats always with a "."
  // (1.0, 1.0e+20) so that reading the text back gives the same kinds. Non-finite floats are written
  // as null.
  static std::string Serialize(const JsonValue& value);
};

}  // namespace ZintarUtils
