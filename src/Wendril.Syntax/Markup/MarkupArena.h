// The block allocator that holds the nodes of one parsed document: a node is a
// pointer bump instead of a heap allocation, and freeing the document frees a
// few large blocks. Owned by the MarkupDocument; nodes made here must not
// outlive it.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace Wendril::Syntax {

class MarkupArena {
 public:
  MarkupArena() = default;
  MarkupArena(const MarkupArena&) = delete;
  MarkupArena& operator=(const MarkupArena&) = delete;

  // Memory aligned for any node type.
  void* Allocate(size_t size);

  // A node in the arena, owned as usual by a unique_ptr: deleting it runs its
  // destructor and leaves the memory to the arena (MarkupNode's destroying delete).
  template <class T>
  std::unique_ptr<T> Make() {
    T* node = new (Allocate(sizeof(T))) T();
    node->in_arena_ = true;
    return std::unique_ptr<T>(node);
  }

 private:
  // 64 KiB holds a few hundred nodes; small documents need one block.
  static constexpr size_t kBlockSize = 64 * 1024;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* next_ = nullptr;
  size_t left_ = 0;
};

}  // namespace Wendril::Syntax
