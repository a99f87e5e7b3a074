// Where the reader puts the heap nodes of the values it builds (the JsonText, JsonArray or JsonObject
// a value points to) and the bytes of its texts and keys: packed into slabs instead of one allocation
// each.
//
// Each node is preceded by a pointer to its slab, and a slab counts its live nodes; the node's value
// destroys it in place and the last node to go frees the slab, so values read from one text stay
// independent: any of them may be moved out, kept, changed or destroyed in any order, on any thread.
// While the arena lives its blocks' counts carry a large bias, so nodes destroyed during reading (a
// replaced duplicate, a malformed text) never free a block under the arena's feet.
//
// The bytes of a text (JsonText) are laid out like a node, and count as one: a copy of the text adds
// one to the count, and each copy gives it back when it goes. So are the buffers of lists and maps
// (JsonAllocator): made while an arena lives on the thread, they go into its slabs. A text or buffer
// made outside the reader gets a block of its own, a slab with that one node.
//
// Slabs grow from 1 KiB to 64 KiB, so a short server answer takes little and a large document few
// allocations; a long text gets a block of its own rather than closing a slab early.
//
// A whole document is released without visiting its nodes when that is safe. Once the reader is done
// (Seal), the root value is marked as a document and the blocks its tree lies in are chained from the
// root node's slab; each keeps its count of the tree's nodes in it, plus one for the document itself,
// so no block of the chain goes while the root lives. Every way to change a tree or to take a value
// or text out of it by move passes through a non-const accessor of some value in it (AsString,
// AsArray, AsObject, Find), and those mark the node's slab as touched. Releasing an untouched
// document gives each block of the chain its tree's count back at once: the nodes are exactly those
// the reader placed, and they own nothing outside the chain (copies of its texts made since hold
// counts of their own, as always). A touched document is released node by node, as any other value.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "gm/utils/JsonValue.h"

namespace ZintarUtils {

class JsonNodeArena {
 public:
  // While an arena lives, the list and map buffers made on its thread (JsonAllocator) go into its
  // slabs; arenas on one thread nest.
  JsonNodeArena();
  JsonNodeArena(const JsonNodeArena&) = delete;
  JsonNodeArena& operator=(const JsonNodeArena&) = delete;
  ~JsonNodeArena();

  // A text of the bytes [begin, end) in the current slab.
  JsonText MakeText(const char* begin, const char* end);
  // Where the bytes of the next text would go in the current slab, and how many bytes may be written
  // there (0 when there is no room to speak of): a reader may copy a text there while it scans it and
  // then place it with PlaceText, or leave the room unused.
  char* TextRoom(std::size_t& room) const {
    const std::size_t free = static_cast<std::size_t>(_limit - _cursor);
    if (free <= sizeof(Slab*)) {  // also before the first slab, when there is no cursor yet
      room = 0;
      return _cursor;
    }
    room = std::min(free - sizeof(Slab*), kLoneBlockBytes - 8);
    return _cursor + sizeof(Slab*);
  }
  // The text of the `size` bytes (size + 1 <= room) just written at TextRoom's place.
  JsonText PlaceText(char* bytes, std::size_t size) {
    if (size == 0) return JsonText();
    bytes[size] = '\0';
    *reinterpret_cast<Slab**>(_cursor) = _slab;
    _cursor = bytes + ((size + 1 + alignof(void*) - 1) & ~(alignof(void*) - 1));
    ++_allocated;
    return JsonText(bytes, size);
  }
  JsonValue MakeString(JsonText&& text);
  // Moves the values of [first, last) into a new list.
  JsonValue MakeArray(JsonValue* first, JsonValue* last);
  // Sets the members of [first, last) in turn (a later duplicate key replaces the earlier value).
  JsonValue MakeObject(JsonObject::Member* first, JsonObject::Member* last);

  // Marks `root`, the value just read, as a document whose tree may be released in one step, and
  // hands the blocks over to it. Without a call the arena's blocks are simply given their counts when
  // it goes.
  void Seal(JsonValue& root) noexcept;

  // Destroys the node of a value that lives in a slab (JsonValue::Release).
  static void Release(JsonValue& value) noexcept;
  // Releases a root marked by Seal: at once when nothing in its tree has been reached for change,
  // node by node otherwise.
  static void ReleaseDocument(JsonValue& root) noexcept;
  // Notes that the tree holding the value's node may change from now on.
  static void Touch(JsonValue& value) noexcept;

  // A text's bytes in a block of their own.
  static JsonText MakeLoneText(std::string_view text);
  // A container buffer: in the slab of the arena building on this thread, or a block of its own.
  static void* AllocateBlock(std::size_t bytes);
  static void FreeBlock(void* block) noexcept;
  // Another reference to, or one reference less on, the bytes at `data` (a JsonText's).
  static void ShareBytes(const char* data) noexcept;
  static void DropBytes(const char* data) noexcept;

 private:
  struct Slab {
    std::atomic<std::int64_t> live;
    Slab* previous = nullptr;  // the block the arena made before this one; after Seal, the tree's next
    std::int64_t nodes = 0;    // nodes placed in it; after Seal, the tree's nodes in it
    std::atomic<bool> touched{false};
  };
  static constexpr std::int64_t kOpenBias = std::int64_t{1} << 40;
  static constexpr std::size_t kFirstSlabBytes = 1024;
  static constexpr std::size_t kLargestSlabBytes = 64 * 1024;
  static constexpr std::size_t kLoneBlockBytes = kLargestSlabBytes / 8;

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
  // Room for `bytes` in this arena, or in a block of its own when that is large.
  void* AllocateNear(std::size_t bytes);
  static void* AllocateLone(std::size_t bytes);
  // Takes the bias off every block made, leaving each the count of its nodes still alive.
  void ReleaseBlocks() noexcept;
  static void* NodeOf(const JsonValue& value) noexcept;
  static void Unref(Slab* slab, std::int64_t count) noexcept;
  static Slab* SlabOf(const void* node) noexcept { return *(static_cast<Slab* const*>(node) - 1); }
  // Counts a destroyed node of `slab`, within a release in progress or on its own.
  static void Drop(Slab* slab) noexcept;
  static void DropTextInRelease(JsonText& text) noexcept;
  // Destroys the value's node in place and names the slab it lies in.
  static Slab* DestroyNode(JsonValue& value) noexcept;

  Slab* _slab = nullptr;
  Slab* _blocks = nullptr;  // the last block made, slab or long text, chained through `previous`
  char* _cursor = nullptr;
  char* _limit = nullptr;
  std::int64_t _allocated = 0;
  std::size_t _nextSlabBytes = kFirstSlabBytes;
  JsonNodeArena* _outer;  // the arena that was building on this thread before this one
};

}  // namespace ZintarUtils
