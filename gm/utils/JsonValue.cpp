#include "gm/utils/JsonValue.h"

#include <cstring>

#include "gm/utils/Json.h"

namespace ZintarUtils {

const char* JsonKindName(JsonKind kind) {
  switch (kind) {
    case JsonKind::Null:
      return "null";
    case JsonKind::Boolean:
      return "boolean";
    case JsonKind::Integer:
      return "integer";
    case JsonKind::Floating:
      return "floating";
    case JsonKind::String:
      return "string";
    case JsonKind::Array:
      return "array";
    case JsonKind::Object:
      return "object";
  }
  return "unknown";
}

JsonValue::JsonValue(std::string value)
    : _kind(JsonKind::String), _string(new std::string(std::move(value))) {}

JsonValue::JsonValue(JsonArray value) : _kind(JsonKind::Array), _array(new JsonArray(std::move(value))) {}

JsonValue::JsonValue(JsonObject value) : _kind(JsonKind::Object), _object(new JsonObject(std::move(value))) {}

JsonValue::JsonValue(const JsonValue& other) : _kind(JsonKind::Null), _integer(0) {
  CopyFrom(other);
}

JsonValue& JsonValue::operator=(const JsonValue& other) {
  if (this != &other) {
    JsonValue copy(other);
    *this = std::move(copy);
  }
  return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
  if (this != &other) {
    // Take the other's content first: it may live inside this value's own tree.
    JsonKind kind = other._kind;
    std::int64_t bits = other._integer;
    other._kind = JsonKind::Null;
    if (_kind >= JsonKind::String) Release();
    _kind = kind;
    _integer = bits;
  }
  return *this;
}

void JsonValue::Release() noexcept {
  switch (_kind) {
    case JsonKind::String:
      delete _string;
      break;
    case JsonKind::Array:
      delete _array;
      break;
    case JsonKind::Object:
      delete _object;
      break;
    default:
      break;
  }
  _kind = JsonKind::Null;
}

void JsonValue::CopyFrom(const JsonValue& other) {
  switch (other._kind) {
    case JsonKind::String:
      _string = new std::string(*other._string);
      break;
    case JsonKind::Array:
      _array = new JsonArray(*other._array);
      break;
    case JsonKind::Object:
      _object = new JsonObject(*other._object);
      break;
    default:
      _integer = other._integer;
      break;
  }
  _kind = other._kind;
}

double JsonValue::NumberOr(double fallback) const {
  if (IsInteger()) return static_cast<double>(_integer);
  if (IsFloating()) return _floating;
  return fallback;
}

const JsonValue* JsonValue::Find(std::string_view key) const {
  return IsObject() ? _object->Find(key) : nullptr;
}

JsonValue* JsonValue::Find(std::string_view key) {
  return IsObject() ? _object->Find(key) : nullptr;
}

std::string JsonValue::TextForm() const {
  switch (_kind) {
    case JsonKind::Null:
      return std::string();
    case JsonKind::String:
      return *_string;
    default:
      return Json::Serialize(*this);
  }
}

bool operator==(const JsonValue& a, const JsonValue& b) {
  if (a._kind != b._kind) return false;
  switch (a._kind) {
    case JsonKind::Null:
      return true;
    case JsonKind::Boolean:
      return a._boolean == b._boolean;
    case JsonKind::Integer:
      return a._integer == b._integer;
    case JsonKind::Floating:
      return a._floating == b._floating;
    case JsonKind::String:
      return *a._string == *b._string;
    case JsonKind::Array:
      return *a._array == *b._array;
    case JsonKind::Object:
      return *a._object == *b._object;
  }
  return false;
}

// --- JsonObject ---

namespace {

// Keys are mostly short; a multiply-xorshift over eight-byte words beats a general byte hash here.
std::size_t HashKey(std::string_view key) {
  const char* p = key.data();
  std::size_t n = key.size();
  std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ n;
  while (n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDULL;
    h ^= h >> 32;
    p += 8;
    n -= 8;
  }
  std::uint64_t tail = 0;
  if (n > 0) std::memcpy(&tail, p, n);
  h = (h ^ tail) * 0xC4CEB9FE1A85EC53ULL;
  h ^= h >> 29;
  return static_cast<std::size_t>(h);
}

std::size_t IndexCapacityFor(std::size_t members) {
  // At most half full, so probe runs stay short.
  std::size_t capacity = 32;
  while (capacity < members * 2) capacity *= 2;
  return capacity;
}

}  // namespace

JsonObject::JsonObject(std::initializer_list<Member> members) {
  for (const Member& member : members) Set(member.first, member.second);
}

std::size_t JsonObject::FindPosition(std::string_view key) const {
  if (_index.empty()) {
    for (std::size_t i = 0; i < _members.size(); ++i) {
      if (_members[i].first == key) return i;
    }
    return _members.size();
  }
  const std::size_t mask = _index.size() - 1;
  for (std::size_t slot = HashKey(key) & mask;; slot = (slot + 1) & mask) {
    std::uint32_t entry = _index[slot];
    if (entry == 0) return _members.size();
    if (_members[entry - 1].first == key) return entry - 1;
  }
}

const JsonValue* JsonObject::Find(std::string_view key) const {
  std::size_t position = FindPosition(key);
  return position < _members.size() ? &_members[position].second : nullptr;
}

JsonValue* JsonObject::Find(std::string_view key) {
  std::size_t position = FindPosition(key);
  return position < _members.size() ? &_members[position].second : nullptr;
}

void JsonObject::IndexInsert(std::size_t position) {
  const std::size_t mask = _index.size() - 1;
  std::size_t slot = HashKey(_members[position].first) & mask;
  while (_index[slot] != 0) slot = (slot + 1) & mask;
  _index[slot] = static_cast<std::uint32_t>(position + 1);
}

void JsonObject::RebuildIndex() {
  if (_members.size() <= kIndexThreshold) {
    _index.clear();
    return;
  }
  _index.assign(IndexCapacityFor(_members.size()), 0);
  for (std::size_t i = 0; i < _members.size(); ++i) IndexInsert(i);
}

void JsonObject::Set(std::string key, JsonValue value) {
  std::size_t position = FindPosition(key);
  if (position < _members.size()) {
    _members[position].second = std::move(value);
    return;
  }
  _members.emplace_back(std::move(key), std::move(value));
  if (_index.empty()) {
    if (_members.size() > kIndexThreshold) RebuildIndex();
    return;
  }
  if (_members.size() * 2 > _index.size()) {
    RebuildIndex();
  } else {
    IndexInsert(_members.size() - 1);
  }
}

void JsonObject::SetMoved(Member* first, Member* last) {
  const std::size_t most = _members.size() + static_cast<std::size_t>(last - first);
  _members.reserve(most);
  // Size the index for the final count at once rather than rebuilding it as the map grows.
  if (most > kIndexThreshold && _index.size() < most * 2) {
    _index.assign(IndexCapacityFor(most), 0);
    for (std::size_t i = 0; i < _members.size(); ++i) IndexInsert(i);
  }
  for (; first != last; ++first) Set(std::move(first->first), std::move(first->second));
}

JsonValue& JsonObject::operator[](std::string_view key) {
  std::size_t position = FindPosition(key);
  if (position == _members.size()) {
    Set(std::string(key), JsonValue());
    position = _members.size() - 1;
  }
  return _members[position].second;
}

bool JsonObject::Remove(std::string_view key) {
  std::size_t position = FindPosition(key);
  if (position == _members.size()) return false;
  _members.erase(_members.begin() + static_cast<std::ptrdiff_t>(position));
  RebuildIndex();
  return true;
}

void JsonObject::Clear() {
  _members.clear();
  _index.clear();
}

bool operator==(const JsonObject& a, const JsonObject& b) {
  if (a.size() != b.size()) return false;
  for (const JsonObject::Member& member : a) {
    const JsonValue* other = b.Find(member.first);
    if (other == nullptr || !(*other == member.second)) return false;
  }
  return true;
}

}  // namespace ZintarUtils
