// The texts of JSON values and map keys: immutable bytes with shared ownership.
//
// A text points to bytes (followed by a '\0') in a reference-counted block: a block of its own, or
// one of the slabs the reader fills with everything it builds (see JsonNodeArena), so reading a
// document does not allocate once per text. Copies share the bytes; assigning a new text replaces
// them. The bytes never change, so copies on different threads are independent.
#pragma once

#include <compare>
#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace ZintarUtils {

class JsonNodeArena;

class JsonText {
 public:
  JsonText() noexcept = default;
  JsonText(std::string_view text);
  JsonText(const std::string& text) : JsonText(std::string_view(text)) {}
  JsonText(const char* text) : JsonText(std::string_view(text)) {}
  JsonText(const JsonText& other) noexcept : _data(other._data), _size(other._size) { Share(); }
  JsonText(JsonText&& other) noexcept : _data(other._data), _size(other._size) {
    other._data = nullptr;
    other._size = 0;
  }
  JsonText& operator=(const JsonText& other) noexcept {
    JsonText copy(other);
    Swap(copy);
    return *this;
  }
  JsonText& operator=(JsonText&& other) noexcept {
    JsonText taken(std::move(other));
    Swap(taken);
    return *this;
  }
  JsonText& operator=(std::string_view text) { return *this = JsonText(text); }
  JsonText& operator=(const std::string& text) { return *this = JsonText(text); }
  JsonText& operator=(const char* text) { return *this = JsonText(text); }
  ~JsonText() {
    if (_data != nullptr) Drop();
  }

  const char* data() const noexcept { return _data != nullptr ? _data : ""; }
  const char* c_str() const noexcept { return data(); }
  std::size_t size() const noexcept { return _size; }
  std::size_t length() const noexcept { return _size; }
  bool empty() const noexcept { return _size == 0; }
  const char* begin() const noexcept { return data(); }
  const char* end() const noexcept { return data() + _size; }
  char operator[](std::size_t i) const noexcept { return _data[i]; }

  std::string_view view() const noexcept { return {data(), _size}; }
  operator std::string_view() const noexcept { return view(); }
  std::string str() const { return std::string(view()); }
  explicit operator std::string() const { return str(); }

  friend bool operator==(const JsonText& a, const JsonText& b) noexcept {
    return a._size == b._size && (a._data == b._data || std::memcmp(a.data(), b.data(), a._size) == 0);
  }
  friend bool operator==(const JsonText& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const JsonText& a, const std::string& b) noexcept { return a.view() == b; }
  friend bool operator==(const JsonText& a, const char* b) noexcept { return a.view() == b; }
  friend std::strong_ordering operator<=>(const JsonText& a, const JsonText& b) noexcept {
    return a.view() <=> b.view();
  }
  friend std::strong_ordering operator<=>(const JsonText& a, std::string_view b) noexcept {
    return a.view() <=> b;
  }

  void Swap(JsonText& other) noexcept {
    std::swap(_data, other._data);
    std::swap(_size, other._size);
  }

 private:
  friend class JsonNodeArena;
  JsonText(const char* data, std::size_t size) noexcept : _data(data), _size(size) {}

  void Share() const noexcept;
  void Drop() noexcept;

  const char* _data = nullptr;  // nullptr for the empty text
  std::size_t _size = 0;
};

std::ostream& operator<<(std::ostream& out, const JsonText& text);

}  // namespace ZintarUtils
