#include "JsonNodeArena.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

namespace ZintarUtils {
namespace {

template <typename T>
constexpr std::size_t NodeBytes() {
  static_assert(alignof(T) <= alignof(void*));
  return (sizeof(T) + alignof(void*) - 1) / alignof(void*) * alignof(void*);
}

}  // namespace

namespace {
thread_local JsonNodeArena* t_building = nullptr;

constexpr std::size_t RoundToPointer(std::size_t bytes) {
  return (bytes + alignof(void*) - 1) & ~(alignof(void*) - 1);
}
}  // namespace

JsonNodeArena::JsonNodeArena() : _outer(t_building) {
  t_building = this;
}

JsonNodeArena::~JsonNodeArena() {
  t_building = _outer;
  ReleaseBlocks();
}

void* JsonNodeArena::AllocateNear(std::size_t bytes) {
  bytes = RoundToPointer(bytes);
  if (bytes < kLoneBlockBytes) return Allocate(bytes);
  char* memory = static_cast<char*>(::operator new(sizeof(Slab) + sizeof(Slab*) + bytes));
  Slab* block = new (memory) Slab{kOpenBias, _blocks, 1};
  _blocks = block;
  *reinterpret_cast<Slab**>(memory + sizeof(Slab)) = block;
  return memory + sizeof(Slab) + sizeof(Slab*);
}

void* JsonNodeArena::AllocateLone(std::size_t bytes) {
  char* memory = static_cast<char*>(::operator new(sizeof(Slab) + sizeof(Slab*) + bytes));
  Slab* slab = new (memory) Slab{1};
  *reinterpret_cast<Slab**>(memory + sizeof(Slab)) = slab;
  return memory + sizeof(Slab) + sizeof(Slab*);
}

void* JsonNodeArena::AllocateBlock(std::size_t bytes) {
  JsonNodeArena* arena = t_building;
  return arena != nullptr ? arena->AllocateNear(bytes) : AllocateLone(RoundToPointer(bytes));
}

void JsonNodeArena::FreeBlock(void* block) noexcept {
  Drop(SlabOf(block));
}

void JsonNodeArena::OpenSlab(std::size_t needed) {
  if (_slab != nullptr) _slab->nodes = _allocated;
  const std::size_t bytes = std::max(_nextSlabBytes, sizeof(Slab) + needed);
  _nextSlabBytes = std::min(_nextSlabBytes * 2, kLargestSlabBytes);
  char* memory = static_cast<char*>(::operator new(bytes));
  _slab = new (memory) Slab{kOpenBias, _blocks};
  _blocks = _slab;
  _cursor = memory + sizeof(Slab);
  _limit = memory + bytes;
  _allocated = 0;
}

void JsonNodeArena::ReleaseBlocks() noexcept {
  if (_slab != nullptr) _slab->nodes = _allocated;
  for (Slab* block = _blocks; block != nullptr;) {
    Slab* previous = block->previous;
    Unref(block, kOpenBias - block->nodes);
    block = previous;
  }
  _slab = _blocks = nullptr;
  _cursor = _limit = nullptr;
}

void* JsonNodeArena::NodeOf(const JsonValue& value) noexcept {
  switch (value._kind) {
    case JsonKind::String:
      return value._text;
    case JsonKind::Array:
      return value._array;
    case JsonKind::Object:
      return value._object;
    default:
      return nullptr;
  }
}

void JsonNodeArena::Seal(JsonValue& root) noexcept {
  void* rootNode = root._inArena ? NodeOf(root) : nullptr;
  if (rootNode == nullptr) {
    ReleaseBlocks();
    return;
  }
  if (_slab != nullptr) _slab->nodes = _allocated;
  Slab* head = SlabOf(rootNode);
  Slab* rest = nullptr;
  for (Slab* block = _blocks; block != nullptr;) {
    Slab* previous = block->previous;
    // The bias goes, one count stays for the document: what is left beyond it is the tree's nodes.
    const std::int64_t bias = kOpenBias - block->nodes;
    const std::int64_t alive = block->live.fetch_sub(bias - 1, std::memory_order_acq_rel) - bias;
    if (alive == 0) {
      Unref(block, 1);  // every node in it was destroyed while reading
    } else {
      block->nodes = alive;
      if (block != head) {
        block->previous = rest;
        rest = block;
      }
    }
    block = previous;
  }
  head->previous = rest;
  _slab = _blocks = nullptr;
  _cursor = _limit = nullptr;
  root._document = true;
}

void JsonNodeArena::ReleaseDocument(JsonValue& root) noexcept {
  Slab* head = SlabOf(NodeOf(root));
  bool touched = false;
  for (Slab* block = head; block != nullptr && !touched; block = block->previous) {
    touched = block->touched.load(std::memory_order_relaxed);
  }
  // A touched tree may hold nodes from elsewhere and lack some of its own: it goes node by node, and
  // the document's own count on each block after that.
  if (touched) Release(root);
  for (Slab* block = head; block != nullptr;) {
    Slab* previous = block->previous;
    Unref(block, touched ? 1 : block->nodes + 1);
    block = previous;
  }
}

void JsonNodeArena::Touch(JsonValue& value) noexcept {
  SlabOf(NodeOf(value))->touched.store(true, std::memory_order_relaxed);
}

void JsonNodeArena::Unref(Slab* slab, std::int64_t count) noexcept {
  if (slab->live.fetch_sub(count, std::memory_order_acq_rel) == count) {
    slab->~Slab();
    ::operator delete(static_cast<void*>(slab));
  }
}

// A node whose construction failed (out of memory) gives its slab count back.
template <typename T, typename... Args>
T* JsonNodeArena::Construct(Args&&... args) {
  void* node = Allocate(NodeBytes<T>());
  try {
    return new (node) T(std::forward<Args>(args)...);
  } catch (...) {
    Unref(*(static_cast<Slab**>(node) - 1), 1);
    throw;
  }
}

JsonText JsonNodeArena::MakeText(const char* begin, const char* end) {
  const std::size_t size = static_cast<std::size_t>(end - begin);
  if (size == 0) return JsonText();
  char* bytes = static_cast<char*>(AllocateNear(size + 1));
  std::memcpy(bytes, begin, size);
  bytes[size] = '\0';
  return JsonText(bytes, size);
}

JsonText JsonNodeArena::MakeLoneText(std::string_view text) {
  if (text.empty()) return JsonText();
  char* bytes = static_cast<char*>(AllocateLone(RoundToPointer(text.size() + 1)));
  std::memcpy(bytes, text.data(), text.size());
  bytes[text.size()] = '\0';
  return JsonText(bytes, text.size());
}

void JsonNodeArena::ShareBytes(const char* data) noexcept {
  SlabOf(data)->live.fetch_add(1, std::memory_order_relaxed);
}

void JsonNodeArena::DropBytes(const char* data) noexcept {
  Drop(SlabOf(data));
}

JsonValue JsonNodeArena::MakeString(JsonText&& text) {
  JsonValue value;
  value._text = Construct<JsonText>(std::move(text));
  value._kind = JsonKind::String;
  value._inArena = true;
  return value;
}

JsonValue JsonNodeArena::MakeArray(JsonValue* first, JsonValue* last) {
  JsonValue value;
  value._array = Construct<JsonArray>(std::make_move_iterator(first), std::make_move_iterator(last));
  value._kind = JsonKind::Array;
  value._inArena = true;
  return value;
}

JsonValue JsonNodeArena::MakeObject(JsonObject::Member* first, JsonObject::Member* last) {
  JsonValue value;
  value._object = Construct<JsonObject>();
  value._kind = JsonKind::Object;
  value._inArena = true;
  value._object->SetMoved(first, last);
  return value;
}

namespace {

// Releases on one thread count their nodes here and give a slab its count back in one step when the
// outermost release is over, or when the next node is in another slab: one atomic operation per run
// of nodes rather than per node. A node still being destroyed has not been counted yet, so no slab is
// freed under a release in progress.
struct PendingRelease {
  void* slab = nullptr;
  std::int64_t nodes = 0;
  int depth = 0;
};

thread_local PendingRelease t_pending;

}  // namespace

void JsonNodeArena::Drop(Slab* slab) noexcept {
  PendingRelease& pending = t_pending;
  if (pending.depth == 0) {
    Unref(slab, 1);
    return;
  }
  if (slab != pending.slab) {
    if (pending.slab != nullptr) Unref(static_cast<Slab*>(pending.slab), pending.nodes);
    pending.slab = slab;
    pending.nodes = 0;
  }
  ++pending.nodes;
}

void JsonNodeArena::Release(JsonValue& value) noexcept {
  PendingRelease& pending = t_pending;
  ++pending.depth;
  Slab* slab = DestroyNode(value);
  if (--pending.depth != 0) {
    Drop(slab);
    return;
  }
  if (slab == pending.slab) {
    Unref(slab, pending.nodes + 1);
  } else {
    if (pending.slab != nullptr) Unref(static_cast<Slab*>(pending.slab), pending.nodes);
    Unref(slab, 1);
  }
  pending.slab = nullptr;
  pending.nodes = 0;
}

// Within a release the bytes of texts are counted here rather than through each text's destructor:
// most lie in the slab counted last, and then one comparison does.
void JsonNodeArena::DropTextInRelease(JsonText& text) noexcept {
  if (text._data == nullptr) return;
  Slab* slab = SlabOf(text._data);
  PendingRelease& pending = t_pending;
  if (slab == pending.slab) {
    ++pending.nodes;
  } else {
    Drop(slab);
  }
  text._data = nullptr;
  text._size = 0;
}

JsonNodeArena::Slab* JsonNodeArena::DestroyNode(JsonValue& value) noexcept {
  void* node = nullptr;
  switch (value._kind) {
    case JsonKind::String:
      node = value._text;
      DropTextInRelease(*value._text);
      value._text->~JsonText();
      break;
    case JsonKind::Array:
      node = value._array;
      value._array->~JsonArray();
      break;
    case JsonKind::Object:
      node = value._object;
      for (JsonObject::Member& member : value._object->_members) DropTextInRelease(member.first);
      value._object->~JsonObject();
      break;
    default:
      break;
  }
  assert(node != nullptr && "only texts, lists and maps have nodes");
  return SlabOf(node);
}

}  // namespace ZintarUtils

namespace ZintarUtils::json_blocks {

void* Allocate(std::size_t bytes) {
  return JsonNodeArena::AllocateBlock(bytes);
}

void Free(void* block) noexcept {
  JsonNodeArena::FreeBlock(block);
}

}  // namespace ZintarUtils::json_blocks
