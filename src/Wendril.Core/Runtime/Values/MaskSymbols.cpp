/*
 * Makes and recognises the two mask symbol values. The plain forms are each built once, on first
 * use, marked shared and handed out again, while a narrowed one is a new object per call.
 * Recognition unwraps the value and compares class names; text and equality then turn on whether a
 * narrowing is set.
 */
#include "Wendril.Core/Runtime/Values/MaskSymbols.h"

#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

Value AnySymbol::Get() {
  static const Value shared = [] {
    Value v = Value::Object(MakeRef<AnySymbol>());
    Values::MarkShared(v);
    return v;
  }();
  return shared;
}

bool AnySymbol::Is(const Value& value_in) {
  const Value& value = Values::Unwrap(value_in);
  return value.IsHeap() && value.Object()->ClassName() == u"any_symbol";
}

Value SameSymbol::Plain() {
  static const Value shared = [] {
    Value v = Value::Object(MakeRef<SameSymbol>(Value::Unset()));
    Values::MarkShared(v);
    return v;
  }();
  return shared;
}

Value SameSymbol::Narrowed(std::span<const Value> positional, bool has_named) {
  // The size test comes first, so positional[0] is read only when it exists. Of is non-null for
  // plain and narrowed alike, so same(same) and same(same('x')) both raise.
  if (positional.size() != 1 || has_named || AnySymbol::Is(positional[0]) || Of(positional[0])) {
    throw WendrilException(
        u"same takes one thing the cells must fit as well: same(/[a-z]/), same('x') or "
        u"same(fn(cell) => ...).",
        u"Argument");
  }
  return Value::Object(MakeRef<SameSymbol>(positional[0]));
}

const SameSymbol* SameSymbol::Of(const Value& value_in) {
  const Value& value = Values::Unwrap(value_in);
  if (!value.IsHeap() || value.Object()->ClassName() != u"same_symbol") return nullptr;
  // The class name check is what makes this downcast valid, so no other class may answer
  // same_symbol.
  return static_cast<const SameSymbol*>(value.Object());
}

std::u16string SameSymbol::ToText() const {
  if (narrowing_.IsUnset()) return u"same";
  return u"same(" + Values::Describe(narrowing_) + u")";
}

bool SameSymbol::OwnEquals(const HeapObject& other) const {
  if (other.ClassName() != ClassName()) return false;
  const auto& same = static_cast<const SameSymbol&>(other);
  // An unset narrowing equals only another unset one: same differs from same('x').
  if (narrowing_.IsUnset() || same.narrowing_.IsUnset()) {
    return narrowing_.IsUnset() && same.narrowing_.IsUnset();
  }
  return Values::StrictEquals(narrowing_, same.narrowing_);
}

void SameSymbol::ListUnshared(std::vector<HeapObject*>& out) const {
  HeapObject* object = narrowing_.IsHeap() ? narrowing_.Object() : nullptr;
  if (object && !object->IsShared()) out.push_back(object);
}

}  // namespace Wendril::Core
