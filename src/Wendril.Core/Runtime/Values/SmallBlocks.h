// The allocator of small heap objects (texts): blocks of sixteen size classes, kept on
// per-thread shelves and passed between threads in whole batches through a shared store, so a
// script that makes and drops millions of short texts does not pay the process heap for each.
// Any thread may free a block that any thread made. Blocks come from one reserved address
// range, so the memory they hold never passes its size; past it, and for larger sizes, blocks
// come from the heap. Under the address sanitizer every block comes from the heap, so leaks
// and use after free are still seen.
#pragma once

#include <cstddef>

namespace Wendril::Core::SmallBlocks {

// The largest size served from the shelves; larger blocks come from the heap.
inline constexpr std::size_t kLargest = 256;

// A block of at least `size` bytes, aligned for any object.
void* Allocate(std::size_t size);
// Frees a block from `Allocate`, with the size it was asked for; any thread may free it.
void Free(void* block, std::size_t size) noexcept;

// For tests: whether blocks come from the shelves at all (not under the address sanitizer),
// how many bytes of the reserved range were handed out so far, and how many free blocks of the
// class of `size` wait in the shared store.
bool Pooling() noexcept;
std::size_t CarvedBytes() noexcept;
std::size_t SharedBlocks(std::size_t size) noexcept;

}  // namespace Wendril::Core::SmallBlocks
