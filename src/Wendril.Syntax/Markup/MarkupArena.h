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
  // Bytes taken for blocks so far.
  size_t Reserved() const { return reserved_; }
  // Keeps a text alive as long as the nodes: the parsers' plain values are
  // views into their source (DecodedText::View), and the arena may outlive
  // the document that made it (a detached statement element).
  void Hold(std::shared_ptr<const void> text) { held_.push_back(std::move(text)); }

  // A node in the arena, owned as usual by a unique_ptr: deleting it runs its
  // destructor and leaves the memory to the arena (MarkupNode's destroying delete).
  template <class T>
  std::unique_ptr<T> Make() {
    T* node = new (Allocate(sizeof(T))) T();
    node->in_arena_ = true;
    return std::unique_ptr<T>(node);
  }

 private:
  // Blocks double from 1 KiB (a few nodes: a small template costs little)
  // up to 64 KiB (a few hundred nodes: a large document takes few blocks).
  static constexpr size_t kFirstBlock = 1024;
  static constexpr size_t kLargestBlock = size_t{64} * 1024;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  size_t next_block_ = kFirstBlock;
  std::byte* next_ = nullptr;
  size_t left_ = 0;
  size_t reserved_ = 0;
  std::vector<std::shared_ptr<const void>> held_;
};

}  // namespace Wendril::Syntax
