#include "Wendril.Syntax/Expressions/NodeArena.h"

#include <cstring>

namespace Wendril::Syntax {

void* NodeArena::Allocate(size_t size, size_t align) {
  auto address = reinterpret_cast<uintptr_t>(cursor_);
  size_t pad = (align - address % align) % align;
  if (pad + size > left_) {
    size_t block = std::max<size_t>(1000, size + align);
    more_.push_back(std::make_unique<unsigned char[]>(block));
    cursor_ = more_.back().get();
    left_ = block;
    address = reinterpret_cast<uintptr_t>(cursor_);
    pad = (align - address % align) % align;
  }
  unsigned char* out = cursor_ + pad;
  cursor_ = out + size;
  left_ -= pad + size;
  return out;
}

std::u16string_view NodeArena::Copy(std::u16string_view text) {
  if (text.empty()) return u"";
  auto* out = static_cast<char16_t*>(Allocate(text.size() * sizeof(char16_t), alignof(char16_t)));
  std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
  return std::u16string_view(out, text.size());
}

}  // namespace Wendril::Syntax
