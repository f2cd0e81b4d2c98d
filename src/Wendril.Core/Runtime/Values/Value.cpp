#include "Wendril.Core/Runtime/Values/Value.h"

#include <cstring>
#include <new>

#include "Wendril.Core/Runtime/Values/CopyUnits.h"
#include "Wendril.Core/Runtime/Values/TextHash.h"

namespace Wendril::Core {

Value Value::Text(std::u16string_view text) { return Object(TextObject::Make(text)); }

Ref<TextObject> TextObject::Make(std::u16string_view text) { return Make(text, 0); }

Ref<TextObject> TextObject::Allocate(std::size_t size) {
  void* memory = SmallBlocks::Allocate(BytesFor(size));
  auto* object = new (memory) TextObject(size, 0);
  object->AdoptNew();
  return Ref<TextObject>::Adopt(object);
}

Ref<TextObject> TextObject::Make(std::u16string_view text, std::uint64_t hash) {
  void* memory = SmallBlocks::Allocate(BytesFor(text.size()));
  auto* object = new (memory) TextObject(text.size(), hash);
  // Most texts made here are short pieces (split parts, keys): copied in line.
  CopyUnits(text.data(), text.size(), const_cast<char16_t*>(object->Chars()));
  object->AdoptNew();
  return Ref<TextObject>::Adopt(object);
}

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
