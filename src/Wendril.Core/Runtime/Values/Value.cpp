#include "Wendril.Core/Runtime/Values/Value.h"

#include <cstring>
#include <new>

#include "Wendril.Core/Runtime/Values/CopyUnits.h"
#include "Wendril.Core/Runtime/Values/TextHash.h"

namespace Wendril::Core {

Value Value::Text(std::u16string_view text) { return Object(TextObject::Make(text)); }

Ref<TextObject> TextObject::Make(std::u16string_view text) { return Make(text, 0); }

std::uint64_t TextObject::ComputeHash() const noexcept {
  const std::uint64_t h = TextHash(Text());
  hash_.store(h, std::memory_order_relaxed);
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

std::u16string_view KindTypeName(ValueKind k) {
  switch (k) {
#define WENDRIL_KIND_TYPE(name, type)                   \
  case ValueKind::name: {                               \
    constexpr std::u16string_view text = u"" type;      \
    return text == u"-" ? std::u16string_view() : text; \
  }
    WENDRIL_VALUE_KINDS(WENDRIL_KIND_TYPE)
#undef WENDRIL_KIND_TYPE
  }
  return {};
}

}  // namespace Wendril::Core
