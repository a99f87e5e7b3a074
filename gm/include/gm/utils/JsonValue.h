// Generic JSON values as the reader produces them: null, boolean, 64-bit integer, 64-bit float,
// text, list and map.
//
// Layout: a value is 16 bytes, a kind tag and a union; texts, lists and maps live on the heap so that
// long lists of numbers stay dense. The reader places those heap nodes, the bytes of texts and keys
// (JsonText) and the buffers of lists and maps (JsonAllocator) in shared slabs (one allocation for many
// nodes, freed with the last of them, see JsonNodeArena); every other value owns a node of its own. A map
// keeps its members in first-appearance order in one vector and, once it grows past a few members, an
// open-addressing index of member positions so that replacing a duplicate key and looking a key up stay O(1)
// however large the map is.
//
// Releasing: a document the reader returned and that has since been read only through const access
// goes in one step, without a visit to its nodes. Non-const access to any value in it (AsString,
// AsArray, AsObject, Find: the ways to change the tree or move a piece out of it) marks the tree, and
// it then goes node by node, as values built by hand always do. Either way is safe for any use.
//
// The index is built to withstand keys chosen to collide (a server answer is outside input): its
// hash is seeded per process, no key may sit more than kMaxProbe slots from where its hash puts it,
// and a map whose keys would break that bound switches to a keyed SipHash-1-3 index with a secret
// per-process key, so no choice of keys can make reading a map cost more than linear time.
#pragma once

#include <cassert>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gm/utils/JsonAllocator.h"
#include "gm/utils/JsonText.h"

namespace ZintarUtils {

enum class JsonKind : std::uint8_t { Null, Boolean, Integer, Floating, String, Array, Object };

const char* JsonKindName(JsonKind kind);

class JsonValue;
class JsonObject;
class JsonNodeArena;
using JsonArray = std::vector<JsonValue, JsonAllocator<JsonValue>>;

class JsonValue {
 public:
  JsonValue() noexcept : _kind(JsonKind::Null), _integer(0) {}
  JsonValue(std::nullptr_t) noexcept : JsonValue() {}
  // All eight bytes are set, as moves copy the union whole.
  JsonValue(bool value) noexcept : _kind(JsonKind::Boolean), _integer(0) { _boolean = value; }
  template <std::integral T>
  requires(!std::same_as<T, bool>) JsonValue(T value)
  noexcept : _kind(JsonKind::Integer), _integer(static_cast<std::int64_t>(value)) {}
  JsonValue(double value) noexcept : _kind(JsonKind::Floating), _floating(value) {}
  JsonValue(JsonText value);
  JsonValue(const std::string& value) : JsonValue(JsonText(value)) {}
  JsonValue(std::string_view value) : JsonValue(JsonText(value)) {}
  JsonValue(const char* value) : JsonValue(JsonText(value)) {}
  JsonValue(JsonArray value);
  JsonValue(JsonObject value);

  JsonValue(const JsonValue& other);
  JsonValue(JsonValue&& other) noexcept
      : _kind(other._kind), _inArena(other._inArena), _document(other._document), _integer(other._integer) {
    other._kind = JsonKind::Null;
  }
  JsonValue& operator=(const JsonValue& other);
  JsonValue& operator=(JsonValue&& other) noexcept {
    if (this != &other) {
      // Take the other's content first: it may live inside this value's own tree.
      const JsonKind kind = other._kind;
      const bool inArena = other._inArena;
      const bool document = other._document;
      const std::int64_t bits = other._integer;
      other._kind = JsonKind::Null;
      if (_kind >= JsonKind::String) Release();
      _kind = kind;
      _inArena = inArena;
      _document = document;
      _integer = bits;
    }
    return *this;
  }
  ~JsonValue() {
    if (_kind >= JsonKind::String) Release();
  }

  JsonKind Kind() const { return _kind; }
  bool IsNull() const { return _kind == JsonKind::Null; }
  bool IsBoolean() const { return _kind == JsonKind::Boolean; }
  bool IsInteger() const { return _kind == JsonKind::Integer; }
  bool IsFloating() const { return _kind == JsonKind::Floating; }
  bool IsNumber() const { return IsInteger() || IsFloating(); }
  bool IsString() const { return _kind == JsonKind::String; }
  bool IsArray() const { return _kind == JsonKind::Array; }
  bool IsObject() const { return _kind == JsonKind::Object; }

  // Typed access; asking for the wrong kind is a programming mistake.
  bool AsBoolean() const {
    assert(IsBoolean());
    return _boolean;
  }
  std::int64_t AsInteger() const {
    assert(IsInteger());
    return _integer;
  }
  double AsFloating() const {
    assert(IsFloating());
    return _floating;
  }
  const JsonText& AsString() const {
    assert(IsString());
    return *_text;
  }
  JsonText& AsString() {
    assert(IsString());
    if (_inArena) Touch();
    return *_text;
  }
  const JsonArray& AsArray() const {
    assert(IsArray());
    return *_array;
  }
  JsonArray& AsArray() {
    assert(IsArray());
    if (_inArena) Touch();
    return *_array;
  }
  const JsonObject& AsObject() const {
    assert(IsObject());
    return *_object;
  }
  JsonObject& AsObject() {
    assert(IsObject());
    if (_inArena) Touch();
    return *_object;
  }

  // Either number kind as a double (0 for anything else).
  double NumberOr(double fallback) const;

  // The member named `key` of a map, or nullptr when this is not a map or has no such member.
  const JsonValue* Find(std::string_view key) const;
  JsonValue* Find(std::string_view key);
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }

  // The value's text form: a text as it stands, a number in its shortest round-trip digits, "true"
  // or "false", "" for null, and the canonical JSON text for lists and maps. Callers that need a
  // number of a given kind from either number kind or from a text convert this form.
  std::string TextForm() const;

  friend bool operator==(const JsonValue& a, const JsonValue& b);

 private:
  friend class JsonNodeArena;

  void Release() noexcept;
  void CopyFrom(const JsonValue& other);
  // Notes that the tree this node was read into may change from here on (see JsonNodeArena).
  void Touch() noexcept;

  JsonKind _kind;
  bool _inArena = false;   // the node lives in a reader's slab (JsonNodeArena)
  bool _document = false;  // the root of a tree as the reader made it (JsonNodeArena::Seal)
  union {
    bool _boolean;
    std::int64_t _integer;
    double _floating;
    JsonText* _text;
    JsonArray* _array;
    JsonObject* _object;
  };
};

// A map from text to value with unique keys. Members enumerate in first-appearance order; setting an
// existing key replaces its value in place.
class JsonObject {
 public:
  using Member = std::pair<JsonText, JsonValue>;
  using Members = std::vector<Member, JsonAllocator<Member>>;
  using const_iterator = Members::const_iterator;
  using iterator = Members::iterator;

  JsonObject() = default;
  JsonObject(std::initializer_list<Member> members);

  std::size_t size() const { return _members.size(); }
  bool empty() const { return _members.empty(); }
  const_iterator begin() const { return _members.begin(); }
  const_iterator end() const { return _members.end(); }
  iterator begin() { return _members.begin(); }
  iterator end() { return _members.end(); }

  const JsonValue* Find(std::string_view key) const;
  JsonValue* Find(std::string_view key);
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }

  // Adds the member or replaces the value of an existing one.
  void Set(JsonText key, JsonValue value);
  // The member's value, added as null when missing.
  JsonValue& operator[](std::string_view key);
  bool Remove(std::string_view key);
  void Clear();
  void Reserve(std::size_t count) { _members.reserve(count); }
  // Sets each member of [first, last) in turn, moving keys and values out of the range.
  void SetMoved(Member* first, Member* last);

  // Whether the index runs on the keyed hash (after keys that collided under the seeded one).
  bool UsesKeyedIndex() const { return _keyed; }
  // The per-process seed of the unkeyed hash. Tests and benchmarks read it to build keys that collide
  // under that hash; nothing else needs it.
  static std::uint64_t HashSeed();

  friend bool operator==(const JsonObject& a, const JsonObject& b);

  static constexpr std::size_t kIndexThreshold = 12;
  // The farthest a key may sit from its hash's slot in the unkeyed index.
  static constexpr std::size_t kMaxProbe = 48;

 private:
  friend class JsonNodeArena;

  std::size_t FindPosition(std::string_view key) const;
  std::size_t FindPosition(std::string_view key, std::size_t hash) const;
  std::size_t Hash(std::string_view key) const;
  // Places members[position] in the index; false when the unkeyed index would break kMaxProbe.
  bool IndexInsert(std::size_t position, std::size_t hash);
  // A fresh index for the members, with room for `room` of them at least; switches to the keyed hash
  // when the unkeyed one cannot place them all.
  void RebuildIndex(std::size_t room = 0);
  // Sets a member in a map with an index that has room for it.
  void SetInIndex(Member&& member, std::size_t room);
  // Adds a member whose key is new to the map (the caller has checked), keeping the index current.
  void AppendNew(JsonText&& key, JsonValue&& value, std::size_t hash);

  Members _members;
  // Slots hold position + 1 (0 is empty); used only past kIndexThreshold members.
  std::vector<std::uint32_t, JsonAllocator<std::uint32_t>> _index;
  bool _keyed = false;
};

}  // namespace ZintarUtils
