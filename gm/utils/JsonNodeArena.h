// Where the reader puts the heap nodes of the values it builds (the std::string, JsonArray or
// JsonObject a value points to): packed into slabs instead of one allocation each.
//
// Each node is preceded by a pointer to its slab, and a slab counts its live nodes; the node's value
// destroys it in place and the last node to go frees the slab, so values read from one text stay
// independent: any of them may be moved out, kept, changed or destroyed in any order, on any thread.
// While the arena still fills a slab its count carries a large bias, so nodes destroyed during
// reading (a replaced duplicate, a malformed text) never free the slab under the arena's feet.
//
// Slabs grow from 1 KiB to 64 KiB, so a short server answer takes little and a large document few
// allocations.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "gm/utils/JsonValue.h"

namespace ZintarUtils {

class JsonNodeArena {
 public:
  JsonNodeArena() = default;
  JsonNodeArena(const JsonNodeArena&) = delete;
  JsonNodeArena& operator=(const JsonNodeArena&) = delete;
  ~JsonNodeArena() { CloseSlab(); }

  JsonValue MakeString(const char* begin, const char* end);
  JsonValue MakeString(std::string&& text);
  // Moves the values of [first, last) into a new list.
  JsonValue MakeArray(JsonValue* first, JsonValue* last);
  // Sets the members of [first, last) in turn (a later duplicate key replaces the earlier value).
  JsonValue MakeObject(JsonObject::Member* first, JsonObject::Member* last);

  // Destroys the node of a value that lives in a slab (JsonValue::Release).
  static void Release(JsonValue& value) noexcept;

 private:
  struct Slab {
    std::atomic<std::int64_t> live;
  };
  static constexpr std::int64_t kOpenBias = std::int64_t{1} << 40;
  static constexpr std::size_t kFirstSlabBytes = 1024;
  static constexpr std::size_t kLargestSlabBytes = 64 * 1024;

  // Room for a node of `bytes` (a multiple of 8), after its slab pointer.
  void* Allocate(std::size_t bytes) {
    const std::size_t needed = sizeof(Slab*) + bytes;
    if (static_cast<std::size_t>(_limit - _cursor) < needed) OpenSlab(needed);
    *reinterpret_cast<Slab**>(_cursor) = _slab;
    void* node = _cursor + sizeof(Slab*);
    _cursor += needed;
    ++_allocated;
    return node;
  }
  template <typename T, typename... Args>
  T* Construct(Args&&... args);
  void OpenSlab(std::size_t needed);
  void CloseSlab() noexcept;
  static void Unref(Slab* slab, std::int64_t count) noexcept;
  // Destroys the value's node in place and names the slab it lies in.
  static Slab* DestroyNode(JsonValue& value) noexcept;

  Slab* _slab = nullptr;
  char* _cursor = nullptr;
  char* _limit = nullptr;
  std::int64_t _allocated = 0;
  std::size_t _nextSlabBytes = kFirstSlabBytes;
};

}  // namespace ZintarUtils
