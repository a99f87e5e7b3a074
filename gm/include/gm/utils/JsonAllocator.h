// The allocator of the value tree's lists and maps: their buffers are blocks laid out like the
// reader's slab nodes (see JsonNodeArena), so that a document read in one go keeps its buffers in
// the slabs beside its nodes and texts instead of one heap allocation each. A buffer allocated while
// no reader is building on this thread is a block of its own. Every block is freed the same way,
// whoever made it, so containers of either origin mix freely (moves, swaps, growth).
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

namespace ZintarUtils {

namespace json_blocks {
// Room for `bytes`, aligned for any object up to pointer alignment.
void* Allocate(std::size_t bytes);
void Free(void* block) noexcept;
}  // namespace json_blocks

template <typename T>
struct JsonAllocator {
  static_assert(alignof(T) <= alignof(void*), "blocks are pointer-aligned");
  using value_type = T;
  using is_always_equal = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;

  JsonAllocator() noexcept = default;
  template <typename U>
  JsonAllocator(const JsonAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / 2 / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(json_blocks::Allocate(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t) noexcept { json_blocks::Free(block); }

  template <typename U>
  friend bool operator==(const JsonAllocator&, const JsonAllocator<U>&) noexcept {
    return true;
  }
};

}  // namespace ZintarUtils
