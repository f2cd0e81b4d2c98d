/*
 * Builds values that keep their refined type, unwrapping both the checked value and the one it
 * reads as, and copies them when they take a place in a typed list.
 */
#include "Wendril.Core/Runtime/Types/RefinedTypeValue.h"

#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

RefinedTypeValue::RefinedTypeValue(Ref<RefinedType> type, const Value& checked,
                                   const std::optional<Value>& value,
                                   std::optional<std::u16string> raw_text)
    : RefinedValue(value ? Values::Unwrap(*value) : Values::Unwrap(checked)),
      Type(std::move(type)),
      Checked(Values::Unwrap(checked)),
      RawText(raw_text ? std::move(*raw_text) : TypeRules::TextOf(Values::Unwrap(checked))) {}

// The fields are const, so a value can't be told its list later; this copy carries the list and
// place instead, sharing the list rather than duplicating it.
RefinedTypeValue::RefinedTypeValue(const RefinedTypeValue& other,
                                   std::shared_ptr<const std::vector<Value>> neighbours,
                                   std::int32_t place)
    : RefinedValue(other.Base()),
      Type(other.Type),
      Checked(other.Checked),
      RawText(other.RawText),
      Neighbours(std::move(neighbours)),
      Place(place) {}

std::u16string RefinedTypeValue::OwnText() const { return Values::ToStr(Base()); }

}  // namespace Wendril::Core
