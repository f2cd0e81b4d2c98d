#include "Wendril.Syntax/Expressions/NodeArena.h"

#include <algorithm>
#include <cstring>

namespace Wendril::Syntax {

void* NodeArena::AllocateBlock(size_t size, size_t align) {
  const size_t block = std::max<size_t>(1000, size + align);
  more_.push_back(std::make_unique<unsigned char[]>(block));
  cursor_ = more_.back().get();
  left_ = block;
  return Allocate(size, align);
}

std::u16string_view NodeArena::Copy(std::u16string_view text) {
  if (text.empty()) return u"";
  auto* out = static_cast<char16_t*>(Allocate(text.size() * sizeof(char16_t), alignof(char16_t)));
  std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
  return std::u16string_view(out, text.size());
}

}  // namespace Wendril::Syntax
