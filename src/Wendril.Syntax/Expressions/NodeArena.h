// Memory for the nodes of one parse: a bump allocator that also keeps the
// parsed text and the decoded texts the nodes view. Every block allocated
// from it (a node with its shared_ptr control block) holds one count on the
// arena until it is given back, so the arena (and all it keeps) lives until
// the last node of the parse is gone. The count is the arena's own, so
// copying an allocator costs nothing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Wendril::Syntax {

class NodeArena {
 public:
  explicit NodeArena(std::shared_ptr<const std::u16string> text) : text_(std::move(text)) {}
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;

  // The maker holds the first count; an arena is made with new and deletes
  // itself when its count drops to zero. Atomic: a parsed tree is shared
  // between threads and its last node may go on any of them.
  void Retain() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  struct Releaser {
    void operator()(NodeArena* arena) const { arena->Release(); }
  };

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
  ~NodeArena();

  std::atomic<int32_t> refs_{1};
  std::shared_ptr<const std::u16string> text_;
  // A short expression's nodes fit here. The arena and later blocks stay
  // under the allocator's small-size cache limit (about 1 KB), which makes
  // them the cheapest blocks to get and give back.
  alignas(std::max_align_t) unsigned char first_[832];
  unsigned char* cursor_ = first_;
  size_t left_ = sizeof(first_);
  // Later blocks, newest first, each starting with a pointer to the one
  // before: a list in the blocks themselves costs no allocation of its own.
  unsigned char* more_ = nullptr;
};

template <typename T>
class ArenaAllocator {
 public:
  using value_type = T;
  explicit ArenaAllocator(NodeArena* arena) : arena_(arena) {}
  template <typename U>
  ArenaAllocator(const ArenaAllocator<U>& other) : arena_(other.arena_) {}

  // Each block counts on the arena until it is given back; the arena frees
  // all its memory at once when the last one is.
  T* allocate(size_t n) {
    arena_->Retain();
    return static_cast<T*>(arena_->Allocate(n * sizeof(T), alignof(T)));
  }
  void deallocate(T*, size_t) { arena_->Release(); }

  template <typename U>
  bool operator==(const ArenaAllocator<U>& other) const {
    return arena_ == other.arena_;
  }

  NodeArena* arena_;
};

}  // namespace Wendril::Syntax
