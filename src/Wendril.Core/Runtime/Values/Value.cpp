/*
 * Makes and grows the counted text objects behind text values, and gives value kinds their names.
 * An append writes into the object's spare room when it fits and otherwise copies both parts into
 * a larger object, so the caller must go on with the reference it gets back. Both name functions
 * expand the kind table, so a new row there needs no edit here.
 */
#include "Wendril.Core/Runtime/Values/Value.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Wendril.Core/Runtime/Values/CopyUnits.h"
#include "Wendril.Core/Runtime/Values/TextHash.h"

namespace Wendril::Core {

Value Value::Text(std::u16string_view text) { return Object(TextObject::Make(text)); }

Ref<TextObject> TextObject::Make(std::u16string_view text) { return Make(text, 0); }

Ref<TextObject> TextObject::Append(TextObject& text, std::u16string_view piece) {
  const std::size_t size = text.size_ + piece.size();
  // Null is the only sign that the result would be too long; `text` is unchanged then.
  if (size > kMaxLength) return nullptr;
  if (size <= text.room_) {
    // Past the end of what every holder was shown: the units before it stay as they were.
    CopyUnits(piece.data(), piece.size(), text.Units() + text.size_);
    text.size_ = static_cast<std::uint32_t>(size);
    // The stored hash belonged to the shorter text.
    text.hash_.store(0, std::memory_order_relaxed);
    return Ref<TextObject>(&text);
  }
  // Doubling keeps the units copied by moves under twice the final size.
  const std::size_t room = std::max(size, std::min(kMaxLength, std::size_t{2} * size));
  // Appending 3 units to 10 with room for 10 gives size 13 and room 26; `text` keeps its old
  // units.
  Ref<TextObject> grown = Allocate(size, room, 0);
  char16_t* const out = grown->Units();
  CopyUnits(text.Chars(), text.size_, out);
  CopyUnits(piece.data(), piece.size(), out + text.size_);
  return grown;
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
