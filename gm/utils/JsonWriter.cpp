// The canonical text of a value (Json::Serialize): the same tree always gives the same bytes, whatever
// order its maps were filled in, so two answers can be compared by their text.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "gm/utils/Json.h"

namespace ZintarUtils {

namespace {

// Bytes from 0x80 up pass through unchanged, so UTF-8 text stays as it is.
void WriteString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out.push_back(kHex[(c >> 4) & 0xF]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

void WriteFloating(std::string& out, double value) {
  // JSON has no way to write NaN or infinity, so these come back as null when read.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[32];
  // Gives the shortest digits that read back as the same double; at most 24 characters, so the
  // buffer suffices.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
  std::string_view digits(buffer, static_cast<std::size_t>(end - buffer));
  // Keep the "." that tells a float from an integer when the text is read again.
  if (digits.find('.') != std::string_view::npos) {
    out += digits;
    return;
  }
  // The fraction has to go before the exponent: 3 becomes 3.0, and 1e+20 becomes 1.0e+20. Without
  // an exponent the first substr takes the whole text.
  std::size_t exponent = digits.find('e');
  out += digits.substr(0, exponent);
  out += ".0";
  if (exponent != std::string_view::npos) out += digits.substr(exponent);
}

// Calls itself for nested values, so the stack grows with the depth of the tree.
void WriteValue(std::string& out, const JsonValue& value) {
  switch (value.Kind()) {
    case JsonKind::Null:
      out += "null";
      break;
    case JsonKind::Boolean:
      out += value.AsBoolean() ? "true" : "false";
      break;
    case JsonKind::Integer: {
      // The longest 64-bit integer has 20 characters with its sign.
      char buffer[24];
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value.AsInteger());
      out.append(buffer, end);
      break;
    }
    case JsonKind::Floating:
      WriteFloating(out, value.AsFloating());
      break;
    case JsonKind::String:
      WriteString(out, value.AsString());
      break;
    case JsonKind::Array: {
      out.push_back('[');
      bool first = true;
      for (const JsonValue& element : value.AsArray()) {
        if (!first) out.push_back(',');
        first = false;
        WriteValue(out, element);
      }
      out.push_back(']');
      break;
    }
    case JsonKind::Object: {
      // Sorts pointers, which spares copying members and leaves the map's own order alone.
      std::vector<const JsonObject::Member*> members;
      members.reserve(value.AsObject().size());
      for (const JsonObject::Member& member : value.AsObject()) members.push_back(&member);
      // Keys compare byte by byte, regardless of locale. As they are unique, no ties can leave the
      // order open.
      std::sort(members.begin(), members.end(),
                [](const JsonObject::Member* a, const JsonObject::Member* b) { return a->first < b->first; });
      out.push_back('{');
      bool first = true;
      for (const JsonObject::Member* member : members) {
        if (!first) out.push_back(',');
        first = false;
        WriteString(out, member->first);
        out.push_back(':');
        WriteValue(out, member->second);
      }
      out.push_back('}');
      break;
    }
  }
}

}  // namespace

std::string Json::Serialize(const JsonValue& value) {
  std::string out;
  WriteValue(out, value);
  return out;
}

}  // namespace ZintarUtils
