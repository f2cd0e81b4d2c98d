// Memory for the nodes of one parse: a bump allocator that also keeps the
// parsed text and the decoded texts the nodes view. Every node made with it
// holds the arena through its shared_ptr's allocator, so the arena (and all
// it keeps) lives until the last node of the parse is gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax {

class NodeArena {
 public:
  explicit NodeArena(std::shared_ptr<const std::u16string> text) : text_(std::move(text)) {}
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
  // A copy of the text that lives as long as the arena.
  std::u16string_view Copy(std::u16string_view text);
  const std::shared_ptr<const std::u16string>& Text() const { return text_; }

 private:
  void* AllocateBlock(size_t size, size_t align);

  std::shared_ptr<const std::u16string> text_;
  // A short expression's nodes fit here. The arena and later blocks stay
  // under the allocator's small-size cache limit (about 1 KB), which makes
  // them the cheapest blocks to get and give back.
  alignas(std::max_align_t) unsigned char first_[832];
  unsigned char* cursor_ = first_;
  size_t left_ = sizeof(first_);
  std::vector<std::unique_ptr<unsigned char[]>> more_;
};

template <typename T>
class ArenaAllocator {
 public:
  using value_type = T;
  explicit ArenaAllocator(std::shared_ptr<NodeArena> arena) : arena_(std::move(arena)) {}
  template <typename U>
  ArenaAllocator(const ArenaAllocator<U>& other) : arena_(other.arena_) {}

  T* allocate(size_t n) { return static_cast<T*>(arena_->Allocate(n * sizeof(T), alignof(T))); }
  // The arena frees everything at once.
  void deallocate(T*, size_t) {}

  template <typename U>
  bool operator==(const ArenaAllocator<U>& other) const {
    return arena_ == other.arena_;
  }

  std::shared_ptr<NodeArena> arena_;
};

}  // namespace Wendril::Syntax
