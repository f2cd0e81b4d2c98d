#include "Wendril.Syntax/Expressions/NodeArena.h"

#include <algorithm>

namespace Wendril::Syntax {

namespace {

// Blocks double from just under 1 KB up to 64 KB: a short template costs
// little, and a long file's expressions take a block per few thousand nodes.
// The first stays under the allocator's small-size limit (1008 bytes with its
// header), which spares it the allocator's sweep of freed small blocks that
// a larger request sets off.
constexpr size_t kFirstBlock = 992;
constexpr size_t kLargestBlock = size_t{64} * 1024;

}  // namespace

NodeArena::NodeArena(std::shared_ptr<const std::u16string> text)
    : text_(std::move(text)), cursor_(first_), left_(sizeof(first_)) {}

void* NodeArena::AllocateBlock(size_t size, size_t align) {
  // The link to the block before comes first; max_align_t keeps what
  // follows it aligned for any node.
  constexpr size_t kLink = alignof(std::max_align_t);
  const size_t grown = std::clamp<size_t>(block_bytes_, kFirstBlock, kLargestBlock);
  const size_t block = std::max<size_t>(grown, kLink + size + align);
  auto* memory = static_cast<unsigned char*>(::operator new(block));
  std::memcpy(memory, &more_, sizeof(more_));
  more_ = memory;
  block_bytes_ += block;
  cursor_ = memory + kLink;
  left_ = block - kLink;
  return Allocate(size, align);
}

NodeArena::~NodeArena() {
  while (more_) {
    unsigned char* before;
    std::memcpy(&before, more_, sizeof(before));
    ::operator delete(more_);
    more_ = before;
  }
}

std::u16string_view NodeArena::Copy(std::u16string_view text) {
  if (text.empty()) return u"";
  auto* out = static_cast<char16_t*>(Allocate(text.size() * sizeof(char16_t), alignof(char16_t)));
  std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
  return std::u16string_view(out, text.size());
}

}  // namespace Wendril::Syntax
