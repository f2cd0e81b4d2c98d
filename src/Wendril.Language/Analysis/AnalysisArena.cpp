#include "Wendril.Language/Analysis/AnalysisArena.h"

#if defined(__SANITIZE_ADDRESS__)
#define WENDRIL_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WENDRIL_ARENA_ASAN 1
#endif
#endif
#ifdef WENDRIL_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace Wendril::Language {

namespace {

// Kept blocks read as freed memory to the sanitizer until an arena takes one again.
void MarkKept(void* block, std::size_t bytes) {
#ifdef WENDRIL_ARENA_ASAN
  ASAN_POISON_MEMORY_REGION(block, bytes);
#else
  (void)block;
  (void)bytes;
#endif
}

void MarkTaken(void* block, std::size_t bytes) {
#ifdef WENDRIL_ARENA_ASAN
  ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#else
  (void)block;
  (void)bytes;
#endif
}

}  // namespace

ArenaBlockPool::~ArenaBlockPool() {
  while (free_) {
    MarkTaken(free_, kBlockSize);
    FreeBlock* next = free_->Next;
    ::operator delete(free_);
    free_ = next;
  }
}

ArenaBlockPool& ArenaBlockPool::Shared() {
#ifdef WENDRIL_ARENA_ASAN
  // None kept under the sanitizer: a pointer kept past its analysis' drop then reads freed
  // memory, which it reports, instead of a block another analysis took.
  constexpr std::size_t kKept = 0;
#else
  constexpr std::size_t kKept = 256;
#endif
  // Never destroyed: arenas may be dropped while the process exits.
  static ArenaBlockPool* shared = new ArenaBlockPool(kKept);
  return *shared;
}

void* ArenaBlockPool::Take() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (FreeBlock* block = free_) {
      MarkTaken(block, kBlockSize);
      free_ = block->Next;
      --kept_;
      return block;
    }
  }
  return ::operator new(kBlockSize);
}

void ArenaBlockPool::Give(void* block) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (kept_ < kept_limit_) {
      auto* kept = ::new (block) FreeBlock{free_};
      MarkKept(kept, kBlockSize);
      free_ = kept;
      ++kept_;
      return;
    }
  }
  ::operator delete(block);
}

std::size_t ArenaBlockPool::Kept() const {
  std::lock_guard<std::mutex> hold(lock_);
  return kept_;
}

ArenaMemory::~ArenaMemory() {
  while (large_) {
    LargeHeader* next = large_->Next;
    ::operator delete(reinterpret_cast<char*>(large_ + 1) - large_->Offset,
                      std::align_val_t(large_->Offset));
    large_ = next;
  }
  while (newest_block_) {
    BlockHeader* older = newest_block_->Older;
    pool_.Give(newest_block_);
    newest_block_ = older;
  }
}

void* ArenaMemory::AllocateSlow(std::size_t bytes, std::size_t alignment) {
  if (bytes > kLarge || alignment > kLarge) return AllocateLarge(bytes, alignment);
  auto* block = ::new (pool_.Take()) BlockHeader{newest_block_};
  newest_block_ = block;
  ++blocks_;
  next_ = reinterpret_cast<std::uintptr_t>(block + 1);
  end_ = reinterpret_cast<std::uintptr_t>(block) + ArenaBlockPool::kBlockSize;
  return Allocate(bytes, alignment);
}

void* ArenaMemory::AllocateLarge(std::size_t bytes, std::size_t alignment) {
  // The header sits just before the memory, which starts a whole alignment into the
  // allocation: the offset is also the allocation's alignment.
  const std::size_t offset = alignment > 64 ? alignment : 64;
  char* raw = static_cast<char*>(::operator new(offset + bytes, std::align_val_t(offset)));
  auto* header = reinterpret_cast<LargeHeader*>(raw + offset) - 1;
  ::new (header) LargeHeader{nullptr, large_, offset};
  if (large_) large_->Previous = header;
  large_ = header;
  return raw + offset;
}

void ArenaMemory::do_deallocate(void* p, std::size_t bytes, std::size_t alignment) {
  // Small pieces go with their block; a large one is freed now.
  if (bytes <= kLarge && alignment <= kLarge) return;
  auto* header = static_cast<LargeHeader*>(p) - 1;
  if (header->Previous) {
    header->Previous->Next = header->Next;
  } else {
    large_ = header->Next;
  }
  if (header->Next) header->Next->Previous = header->Previous;
  ::operator delete(static_cast<char*>(p) - header->Offset, std::align_val_t(header->Offset));
}

AnalysisArena::~AnalysisArena() {
  for (DestructorBlock* block = newest_; block; block = block->Older) {
    for (std::size_t i = block->Count; i-- > 0;) block->Items[i].Run(block->Items[i].Object);
  }
}

void AnalysisArena::AddDestructorBlock() {
  void* place = memory_.Allocate(sizeof(DestructorBlock), alignof(DestructorBlock));
  auto* block = ::new (place) DestructorBlock;
  block->Older = newest_;
  newest_ = block;
}

void AnalysisArena::Keep(std::shared_ptr<const void> other) {
  if (other && other.get() != static_cast<const void*>(this)) kept_.push_back(std::move(other));
}

}  // namespace Wendril::Language
