#include "Wendril.Core/Runtime/Values/Value.h"

#include "Wendril.Core/Runtime/Values/TextHash.h"

namespace Wendril::Core {

Value Value::Text(std::u16string text) { return Object(MakeRef<TextObject>(std::move(text))); }

std::uint64_t TextObject::Hash() const noexcept {
  std::uint64_t h = hash_.load(std::memory_order_relaxed);
  if (h == 0) {
    h = TextHash(text_);
    hash_.store(h, std::memory_order_relaxed);
  }
  return h;
}

const char* KindName(ValueKind k) {
  switch (k) {
#define WENDRIL_KIND_NAME(name, type) \
  case ValueKind::name:               \
    return #name;
    WENDRIL_VALUE_KINDS(WENDRIL_KIND_NAME)
#undef WENDRIL_KIND_NAME
  }
  return "?";
}

}  // namespace Wendril::Core
