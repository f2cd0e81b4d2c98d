// Memory for the nodes of one parse: a bump allocator over blocks that start
// small and grow, which also keeps the parsed text and whatever the nodes
// point at that has a destructor (templates of strings). A parsed tree is
// owned by a std::shared_ptr to its arena: one count for the whole tree, and
// freeing it gives back a few blocks instead of one allocation per node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Wendril.Syntax/Expressions/NodeList.h"

namespace Wendril::Syntax {

class NodeArena {
 public:
  explicit NodeArena(std::shared_ptr<const std::u16string> text = nullptr);
  ~NodeArena();
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;

  void* Allocate(size_t size, size_t align) {
    // Nodes need at most pointer alignment; the fast path bumps the cursor.
    const size_t pad = (align - reinterpret_cast<uintptr_t>(cursor_) % align) % align;
    if (pad + size <= left_) {
      unsigned char* out = cursor_ + pad;
      cursor_ = out + size;
      left_ -= pad + size;
      return out;
    }
    return AllocateBlock(size, align);
  }

  // A node (or any record the tree holds) built in the arena. Its destructor
  // never runs, so it must have none worth running.
  template <typename T, typename... Args>
  T* New(Args&&... args) {
    static_assert(std::is_trivially_destructible_v<T>, "arena records are never destroyed");
    return new (Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
  }

  // A copy of `count` item pointers as a list that lives as long as the arena.
  template <typename T, typename From>
  NodeList<T> List(const From* const* items, size_t count) {
    if (count == 0) return {};
    auto** out = static_cast<const T**>(Allocate(count * sizeof(const T*), alignof(const T*)));
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<const T*>(items[i]);
    return NodeList<T>(out, count);
  }

  // A copy of the text that lives as long as the arena.
  std::u16string_view Copy(std::u16string_view text);
  // Keeps an object with a destructor until the arena goes.
  template <typename T>
  const T* Keep(std::shared_ptr<const T> owned) {
    const T* raw = owned.get();
    kept_.push_back(std::move(owned));
    return raw;
  }
  // The parsed text, which node texts view.
  const std::shared_ptr<const std::u16string>& Text() const { return text_; }
  // Bytes taken from the allocator for blocks (the first one excepted).
  size_t BlockBytes() const { return block_bytes_; }

 private:
  void* AllocateBlock(size_t size, size_t align);

  std::shared_ptr<const std::u16string> text_;
  std::vector<std::shared_ptr<const void>> kept_;
  unsigned char* cursor_;
  size_t left_;
  // Later blocks, newest first, each starting with a pointer to the one
  // before: a list in the blocks themselves costs no allocation of its own.
  unsigned char* more_ = nullptr;
  size_t block_bytes_ = 0;
  // A short expression's nodes fit here, so its parse allocates no block.
  // The arena with this block stays under the allocator's small-size cache
  // limit (about 1 KB), which makes it the cheapest allocation to get and
  // give back.
  alignas(std::max_align_t) unsigned char first_[768];
};

}  // namespace Wendril::Syntax
