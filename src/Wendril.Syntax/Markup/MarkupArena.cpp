/*
 * Cuts pieces off the current block and starts a new block when the rest is too small, abandoning
 * that rest.
 */
#include "Wendril.Syntax/Markup/MarkupArena.h"

namespace Wendril::Syntax {

void* MarkupArena::Allocate(size_t size) {
  constexpr size_t align = alignof(std::max_align_t);
  // Rounding every size keeps next_ aligned: with align 16, 20 becomes 32.
  size = (size + align - 1) & ~(align - 1);
  if (size > left_) {
    size_t block = size > next_block_ ? size : next_block_;
    if (next_block_ < kLargestBlock) next_block_ *= 2;
    reserved_ += block;
    // operator new[] of std::byte is aligned for max_align_t.
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(block));
    next_ = blocks_.back().get();
    left_ = block;
  }
  void* p = next_;
  next_ += size;
  left_ -= size;
  return p;
}

}  // namespace Wendril::Syntax
