/*
 * Holds the JSON value's node ownership and comparison, and the map behind its objects. A value
 * carries its kind with a number or a node pointer; Release hands nodes placed by the reader back
 * to the arena and deletes the others. The map keeps its members in a vector and, past a
 * threshold, an open-addressing index of positions into it. FindPosition serves lookups,
 * SetInIndex probes for bulk loading, and RebuildIndex switches the map to a keyed hash when probe
 * runs grow too long.
 */
#include "gm/utils/JsonValue.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "JsonNodeArena.h"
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

JsonValue::JsonValue(JsonText value) : _kind(JsonKind::String), _text(new JsonText(std::move(value))) {}

JsonValue::JsonValue(JsonArray value) : _kind(JsonKind::Array), _array(new JsonArray(std::move(value))) {}

JsonValue::JsonValue(JsonObject value) : _kind(JsonKind::Object), _object(new JsonObject(std::move(value))) {}

JsonValue::JsonValue(const JsonValue& other) : _kind(JsonKind::Null), _integer(0) {
  CopyFrom(other);
}

JsonValue& JsonValue::operator=(const JsonValue& other) {
  if (this != &other) {
    // The copy is complete before this value changes, so a failed allocation leaves it as it was,
    // and `other` may be part of this value's own tree.
    JsonValue copy(other);
    *this = std::move(copy);
  }
  return *this;
}

void JsonValue::Release() noexcept {
  // Arena nodes lie inside a slab and must not reach delete. Clearing the flags afterwards keeps a
  // second Release from counting the same node down again.
  if (_inArena) {
    if (_document) {
      JsonNodeArena::ReleaseDocument(*this);
    } else {
      JsonNodeArena::Release(*this);
    }
    _kind = JsonKind::Null;
    _inArena = false;
    _document = false;
    return;
  }
  switch (_kind) {
    case JsonKind::String:
      delete _text;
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

// Overwrites the pointer without freeing it, so the value must own no node here. The new nodes
// come from new even when `other` lies in an arena, hence both flags end up false.
void JsonValue::CopyFrom(const JsonValue& other) {
  switch (other._kind) {
    case JsonKind::String:
      _text = new JsonText(*other._text);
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
  _inArena = false;
  _document = false;
}

void JsonValue::Touch() noexcept {
  JsonNodeArena::Touch(*this);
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
  if (!IsObject()) return nullptr;
  // Marked before the pointer is handed out: the caller may replace or move out what it points to,
  // and the document must then be released node by node.
  if (_inArena) Touch();
  return _object->Find(key);
}

std::string JsonValue::TextForm() const {
  switch (_kind) {
    case JsonKind::Null:
      return std::string();
    case JsonKind::String:
      return _text->str();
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
      return *a._text == *b._text;
    case JsonKind::Array:
      return *a._array == *b._array;
    case JsonKind::Object:
      return *a._object == *b._object;
  }
  return false;
}

// --- JsonObject ---

namespace {

// The unkeyed hash: keys are mostly short, and a multiply-xorshift over eight-byte words beats a
// general byte hash here. Its seed is drawn once per process, and the index never trusts it alone
// (see kMaxProbe).
std::uint64_t Load64(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

std::uint64_t Load32(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

// A key shorter than eight bytes as one word, without a copy of variable length: overlapping loads
// cover every byte, so keys of one length map to distinct words.
std::uint64_t ShortKeyWord(const char* p, std::size_t n) {
  if (n >= 4) return Load32(p) | (Load32(p + n - 4) << 32);
  if (n == 0) return 0;
  auto byte = [p](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])); };
  // Takes the first, middle and last byte: "ab" gives a, b, b, the same word as "abb", and only
  // the length that FastHash mixes in tells the two apart.
  return (byte(0) << 16) | (byte(n >> 1) << 8) | byte(n - 1);
}

std::size_t FastHash(std::string_view key, std::uint64_t seed) {
  const char* p = key.data();
  const std::size_t size = key.size();
  std::uint64_t h = seed ^ (size * 0x9E3779B97F4A7C15ULL);
  std::uint64_t last;
  if (size >= 8) {
    // A 20-byte key takes bytes 0-7 and 8-15 here and leaves 12-19 to the last load; a 16-byte key
    // takes one pass, as `n > 8` holds the final eight bytes back.
    for (std::size_t n = size; n > 8; n -= 8, p += 8) {
      h = (h ^ Load64(p)) * 0xFF51AFD7ED558CCDULL;
      h ^= h >> 32;
    }
    last = Load64(key.data() + size - 8);  // overlaps the words before when the size is no multiple of 8
  } else {
    last = ShortKeyWord(p, size);
  }
  h = (h ^ last) * 0xC4CEB9FE1A85EC53ULL;
  h ^= h >> 29;
  return static_cast<std::size_t>(h);
}

inline std::uint64_t RotateLeft(std::uint64_t x, int bits) {
  return (x << bits) | (x >> (64 - bits));
}

// SipHash-1-3 under a secret 128-bit key: a keyed pseudo-random function, so keys cannot be chosen
// to collide without knowing the key.
std::size_t KeyedHash(std::string_view key, std::uint64_t k0, std::uint64_t k1) {
  std::uint64_t v0 = 0x736F6D6570736575ULL ^ k0;
  std::uint64_t v1 = 0x646F72616E646F6DULL ^ k1;
  std::uint64_t v2 = 0x6C7967656E657261ULL ^ k0;
  std::uint64_t v3 = 0x7465646279746573ULL ^ k1;
  auto round = [&] {
    v0 += v1;
    v1 = RotateLeft(v1, 13);
    v1 ^= v0;
    v0 = RotateLeft(v0, 32);
    v2 += v3;
    v3 = RotateLeft(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = RotateLeft(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = RotateLeft(v1, 17);
    v1 ^= v2;
    v2 = RotateLeft(v2, 32);
  };
  const char* p = key.data();
  std::size_t n = key.size();
  const std::uint64_t last = static_cast<std::uint64_t>(n) << 56;
  while (n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    v3 ^= word;
    round();
    v0 ^= word;
    p += 8;
    n -= 8;
  }
  std::uint64_t tail = 0;
  if (n > 0) std::memcpy(&tail, p, n);
  // The top byte carries the length modulo 256 beside at most seven leftover bytes: an 11-byte key
  // ends with its last three bytes and 11 on top.
  tail |= last;
  v3 ^= tail;
  round();
  v0 ^= tail;
  v2 ^= 0xFF;
  round();
  round();
  round();
  return static_cast<std::size_t>(v0 ^ v1 ^ v2 ^ v3);
}

struct HashKeys {
  std::uint64_t seed, k0, k1;
};

// Drawn on first use from the system's random source.
const HashKeys& Keys() {
  // Initialised once even if threads race here. The keys must then stay fixed, or members already
  // placed in an index would no longer be found.
  static const HashKeys keys = [] {
    std::random_device device;
    auto draw = [&device] { return (static_cast<std::uint64_t>(device()) << 32) ^ device(); };
    HashKeys made;
    made.seed = draw();
    made.k0 = draw();
    made.k1 = draw();
    return made;
  }();
  return keys;
}

// The result is a power of two, because probes wrap with size - 1 as a mask: 16 members give 32
// slots, 17 give 64.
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

std::uint64_t JsonObject::HashSeed() {
  return Keys().seed;
}

std::size_t JsonObject::Hash(std::string_view key) const {
  const HashKeys& keys = Keys();
  return _keyed ? KeyedHash(key, keys.k0, keys.k1) : FastHash(key, keys.seed);
}

std::size_t JsonObject::FindPosition(std::string_view key) const {
  return FindPosition(key, _index.empty() ? 0 : Hash(key));
}

// Returns the member count for a missing key. `hash` must come from Hash under the current
// `_keyed`; without an index it is ignored and the members are scanned in order.
std::size_t JsonObject::FindPosition(std::string_view key, std::size_t hash) const {
  if (_index.empty()) {
    for (std::size_t i = 0; i < _members.size(); ++i) {
      if (_members[i].first == key) return i;
    }
    return _members.size();
  }
  const std::size_t mask = _index.size() - 1;
  // Unkeyed, every key lies within kMaxProbe slots of its own; keyed, runs end at an empty slot.
  const std::size_t most = _keyed ? _index.size() : kMaxProbe;
  std::size_t slot = hash & mask;
  for (std::size_t probe = 0; probe < most; ++probe, slot = (slot + 1) & mask) {
    std::uint32_t entry = _index[slot];
    // Entries hold position + 1, so 0 means free. Insertion takes the first free slot of a run and
    // Remove rebuilds the index, so runs have no holes and the search can end here.
    if (entry == 0) break;
    if (_members[entry - 1].first == key) return entry - 1;
  }
  return _members.size();
}

const JsonValue* JsonObject::Find(std::string_view key) const {
  std::size_t position = FindPosition(key);
  return position < _members.size() ? &_members[position].second : nullptr;
}

JsonValue* JsonObject::Find(std::string_view key) {
  std::size_t position = FindPosition(key);
  return position < _members.size() ? &_members[position].second : nullptr;
}

// Needs a free slot in the index, or a keyed probe would not end. On false nothing has been
// written and the caller must rebuild: FindPosition would not look beyond kMaxProbe slots either.
bool JsonObject::IndexInsert(std::size_t position, std::size_t hash) {
  const std::size_t mask = _index.size() - 1;
  std::size_t slot = hash & mask;
  for (std::size_t probe = 0; _index[slot] != 0; ++probe, slot = (slot + 1) & mask) {
    if (!_keyed && probe + 1 >= kMaxProbe) return false;
  }
  _index[slot] = static_cast<std::uint32_t>(position + 1);
  return true;
}

void JsonObject::RebuildIndex(std::size_t room) {
  if (_members.size() <= kIndexThreshold && room <= kIndexThreshold) {
    _index.clear();
    return;
  }
  // Takes at most two passes, since a keyed IndexInsert never refuses. Hash reads `_keyed`, so the
  // second pass places all members anew under the keyed hash.
  for (;;) {
    _index.assign(IndexCapacityFor(std::max(_members.size(), room)), 0);
    bool placed = true;
    for (std::size_t i = 0; i < _members.size() && placed; ++i) {
      placed = IndexInsert(i, Hash(_members[i].first));
    }
    if (placed) return;
    _keyed = true;  // colliding keys: from now on this map hashes with the secret key
  }
}

void JsonObject::AppendNew(JsonText&& key, JsonValue&& value, std::size_t hash) {
  _members.emplace_back(std::move(key), std::move(value));
  if (_index.empty()) {
    if (_members.size() > kIndexThreshold) RebuildIndex();
    return;
  }
  // The load test comes first, so a slot is taken only while the index stays at most half full:
  // with 32 slots, the 17th member forces a rebuild. That member is already in `_members`, so the
  // rebuild places it too.
  if (_members.size() * 2 > _index.size() || !IndexInsert(_members.size() - 1, hash)) RebuildIndex();
}

void JsonObject::Set(JsonText key, JsonValue value) {
  const std::size_t hash = _index.empty() ? 0 : Hash(key);
  std::size_t position = FindPosition(key, hash);
  if (position < _members.size()) {
    _members[position].second = std::move(value);
    return;
  }
  AppendNew(std::move(key), std::move(value), hash);
}

void JsonObject::SetMoved(Member* first, Member* last) {
  const std::size_t most = _members.size() + static_cast<std::size_t>(last - first);
  _members.reserve(most);
  if (most <= kIndexThreshold) {
    for (; first != last; ++first) {
      auto same = std::find_if(_members.begin(), _members.end(),
                               [first](const Member& member) { return member.first == first->first; });
      if (same != _members.end()) {
        same->second = std::move(first->second);
      } else {
        _members.push_back(std::move(*first));
      }
    }
    return;
  }
  // Size the index for the final count at once rather than rebuilding it as the map grows.
  if (_index.size() < most * 2) {
    // For 40 expected members this gives 128 slots. SetInIndex does not check the load itself and
    // depends on this room to find a free slot.
    _index.assign(IndexCapacityFor(most), 0);
    bool placed = true;
    for (std::size_t i = 0; i < _members.size() && placed; ++i)
      placed = IndexInsert(i, Hash(_members[i].first));
    if (!placed) RebuildIndex(most);
  }
  for (; first != last; ++first) SetInIndex(std::move(*first), most);
}

// One probe run both finds a member of the same key and, failing that, the slot for a new one.
void JsonObject::SetInIndex(Member&& member, std::size_t room) {
  const std::size_t mask = _index.size() - 1;
  std::size_t slot = Hash(member.first) & mask;
  for (std::size_t probe = 0;; ++probe, slot = (slot + 1) & mask) {
    const std::uint32_t entry = _index[slot];
    if (entry == 0) break;
    if (_members[entry - 1].first == member.first) {
      _members[entry - 1].second = std::move(member.second);
      return;
    }
    if (!_keyed && probe + 1 >= kMaxProbe) {
      // No free slot near enough: the keys collide under the unkeyed hash.
      _members.push_back(std::move(member));
      // The rebuild reads the new member from `_members`, so the push comes first; `room` keeps
      // slots for the members still to come.
      RebuildIndex(room);
      return;
    }
  }
  _members.push_back(std::move(member));
  _index[slot] = static_cast<std::uint32_t>(_members.size());
}

JsonValue& JsonObject::operator[](std::string_view key) {
  std::size_t position = FindPosition(key);
  if (position == _members.size()) {
    // The key is known to be absent, so Set appends it and the new Null value is the last member.
    // The returned reference is good only until the vector grows or loses a member.
    Set(JsonText(key), JsonValue());
    position = _members.size() - 1;
  }
  return _members[position].second;
}

bool JsonObject::Remove(std::string_view key) {
  std::size_t position = FindPosition(key);
  if (position == _members.size()) return false;
  _members.erase(_members.begin() + static_cast<std::ptrdiff_t>(position));
  // Erasing moves each later member down by one, which makes their positions in the index stale.
  // Removal therefore costs time linear in the size of the map.
  RebuildIndex();
  return true;
}

void JsonObject::Clear() {
  _members.clear();
  _index.clear();
  // With the colliding keys gone, the map can start again with the fast hash.
  _keyed = false;
}

bool operator==(const JsonObject& a, const JsonObject& b) {
  if (a.size() != b.size()) return false;
  // Keys are unique within a map, so with equal sizes it is enough to find each member of one in
  // the other; order plays no part.
  for (const JsonObject::Member& member : a) {
    const JsonValue* other = b.Find(member.first);
    if (other == nullptr || !(*other == member.second)) return false;
  }
  return true;
}

}  // namespace ZintarUtils
