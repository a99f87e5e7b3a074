// An application/x-www-form-urlencoded form: named text fields kept in the order they were added.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class HttpForm {
 public:
  using Field = std::pair<std::string, std::string>;

  // Appends a field; a name may repeat, each occurrence is sent.
  HttpForm& Add(std::string name, std::string value);

  const std::vector<Field>& Fields() const { return _fields; }
  bool Empty() const { return _fields.empty(); }
  // The first value under the name, or nullptr.
  const std::string* Find(std::string_view name) const;

  // "name=value&name=value", each part escaped by EncodeComponent.
  std::string Encode() const;

  // Letters, digits and "*-._" stay as they are, a space becomes "+", every other byte becomes
  // "%XX" (upper-case hex), so any byte sequence survives the round trip.
  static std::string EncodeComponent(std::string_view text);

 private:
  std::vector<Field> _fields;
};

}  // namespace platform
