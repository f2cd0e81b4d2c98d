// The allocator of small heap objects (texts, maps): blocks of thirty-two size classes, kept on
// per-thread shelves and passed between threads in whole batches through a shared store, so a
// script that makes and drops millions of short texts does not pay the process heap for each.
// Any thread may free a block that any thread made. Blocks come from one reserved address
// range, so the memory they hold never passes its size; past it, and for larger sizes, blocks
// come from the heap. Under the address sanitizer every block comes from the heap, so leaks
// and use after free are still seen.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define WENDRIL_SMALL_BLOCKS_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WENDRIL_SMALL_BLOCKS_OFF 1
#endif
#endif

namespace Wendril::Core::SmallBlocks {

// The largest size served from the shelves; larger blocks come from the heap. A map of up to
// fourteen entries, with its entries in the same block, fits.
inline constexpr std::size_t kLargest = 512;

// `Allocate(size)` gives a block of at least `size` bytes, aligned for any object;
// `Free(block, size)` frees a block from `Allocate` with the size it was asked for, on any
// thread. Both are defined below.

// Frees a block from `Allocate` for an owner that no longer knows its size (an object of a
// class with subclasses, freed by its deleting destructor): the block's class is read from the
// batch it was cut in. Any thread may free it.
void Free(void* block) noexcept;

// For tests: whether blocks come from the shelves at all (not under the address sanitizer),
// how many bytes of the reserved range were handed out so far, and how many free blocks of the
// class of `size` wait in the shared store.
bool Pooling() noexcept;
std::size_t CarvedBytes() noexcept;
std::size_t SharedBlocks(std::size_t size) noexcept;

#ifdef WENDRIL_SMALL_BLOCKS_OFF

inline void* Allocate(std::size_t size) { return ::operator new(size); }
inline void Free(void* block, std::size_t /*size*/) noexcept { ::operator delete(block); }

#else

// The shelves' layout, here so that taking and giving back a block (a text made or freed)
// runs in line at its caller; the slow paths live in SmallBlocks.cpp.
namespace Shelves {

// Classes are 16 bytes apart, which keeps every block aligned for any object.
inline constexpr std::size_t kGrain = 16;
inline constexpr std::size_t kClasses = kLargest / kGrain;

struct Block {
  Block* Next;
};

// Free blocks of one class: a thread's shelf holds at most two batches' worth, the one in use
// (`Hot`) and one full batch in reserve (`Full`), so alternating frees and allocations at a
// batch's edge do not reach the shared store each time. `Room` is how many more blocks `Hot`
// takes before it counts as a full batch; it stays 0 on a thread whose shelves were closed,
// so every free there takes the slow path.
struct Shelf {
  Block* Hot;
  Block* Full;
  std::uint32_t Room;
};

struct ThreadShelves {
  std::array<Shelf, kClasses> Shelves;
  // Set once the thread's exit handler is registered, and once it has run (later frees on the
  // thread go to the shared store).
  bool Enrolled;
  bool Closed;
};

// Plain data, so the fast path reads it without a guard; the exit handler is registered on
// the first slow path.
extern constinit thread_local ThreadShelves here __attribute__((tls_model("initial-exec")));

// The reserved range: `region_size` is 0 until reserved (and stays 0 when the system refuses),
// so no block is taken for the range's before then.
extern std::atomic<char*> region_base;
extern std::atomic<std::size_t> region_size;

void* Refill(Shelf& shelf, std::size_t cls, std::size_t size);
void Spill(Shelf& shelf, std::size_t cls, Block* block) noexcept;

inline bool InRegion(const void* block) noexcept {
  const std::size_t size = region_size.load(std::memory_order_acquire);
  const char* const base = region_base.load(std::memory_order_relaxed);
  return reinterpret_cast<std::uintptr_t>(block) - reinterpret_cast<std::uintptr_t>(base) < size;
}

}  // namespace Shelves

inline void* Allocate(std::size_t size) {
  // A size of 0 wraps past the largest class and goes to the heap too.
  if (size - 1 >= kLargest) return ::operator new(size);
  const std::size_t cls = (size - 1) / Shelves::kGrain;
  Shelves::Shelf& shelf = Shelves::here.Shelves[cls];
  Shelves::Block* const block = shelf.Hot;
  if (!block) [[unlikely]]
    return Shelves::Refill(shelf, cls, size);
  Shelves::Block* const next = block->Next;
  shelf.Hot = next;
  ++shelf.Room;
  // The next block is read when the next one is taken, and written by its new owner: asked
  // for now, it arrives while this one is used, instead of stalling the next allocation.
  __builtin_prefetch(next, 1);
  return block;
}

inline void Free(void* block, std::size_t size) noexcept {
  if (!Shelves::InRegion(block)) {
    ::operator delete(block);
    return;
  }
  const std::size_t cls = (size - 1) / Shelves::kGrain;
  Shelves::Shelf& shelf = Shelves::here.Shelves[cls];
  auto* const freed = static_cast<Shelves::Block*>(block);
  if (shelf.Room == 0) [[unlikely]] {
    Shelves::Spill(shelf, cls, freed);
    return;
  }
  freed->Next = shelf.Hot;
  shelf.Hot = freed;
  --shelf.Room;
}

#endif

}  // namespace Wendril::Core::SmallBlocks
