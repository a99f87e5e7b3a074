// The form encoder on any fields: the encoded body holds only the characters a form body may carry,
// and decoding it gives back every field, byte for byte, in order.
//
// The input is split into fields at each 0x00 byte; within a field, the first 0x01 byte separates
// the name from the value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/net/HttpForm.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

Fields SplitFields(std::string_view input) {
  Fields fields;
  while (!input.empty()) {
    const std::size_t end = input.find('\0');
    const std::string_view field = input.substr(0, end);
    const std::size_t split = field.find('\1');
    fields.emplace_back(std::string(field.substr(0, split)), split == std::string_view::npos
                                                                 ? std::string()
                                                                 : std::string(field.substr(split + 1)));
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }
  return fields;
}

bool IsFormCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
         c == '.' || c == '_' || c == '+' || c == '%' || c == '=' || c == '&';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // the encoder writes upper-case digits only
}

// A strict decoder: every "%" has two upper-case hexadecimal digits after it.
std::string Decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%') {
      ck::fuzz::Check(i + 2 < text.size(), "a % escape has two digits");
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      ck::fuzz::Check(high >= 0 && low >= 0, "a % escape has two upper-case hexadecimal digits");
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

Fields DecodeBody(std::string_view body) {
  Fields fields;
  if (body.empty()) return fields;
  for (;;) {
    const std::size_t end = body.find('&');
    const std::string_view part = body.substr(0, end);
    const std::size_t equals = part.find('=');
    ck::fuzz::Check(equals != std::string_view::npos, "every field has a '='");
    fields.emplace_back(Decode(part.substr(0, equals)), Decode(part.substr(equals + 1)));
    if (end == std::string_view::npos) break;
    body = body.substr(end + 1);
  }
  return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Fields fields = SplitFields(std::string_view(reinterpret_cast<const char*>(data), size));
  platform::HttpForm form;
  for (const auto& [name, value] : fields) form.Add(name, value);
  const std::string body = form.Encode();
  for (char c : body) ck::fuzz::Check(IsFormCharacter(c), "the body holds only form characters");
  ck::fuzz::Check(DecodeBody(body) == fields, "decoding the body gives back every field in order");
  return 0;
}
