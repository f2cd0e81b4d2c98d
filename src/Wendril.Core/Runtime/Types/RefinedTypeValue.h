// A value that keeps its refined type: what it reads as (the value every
// value operation sees through `Values::Unwrap`), the checked base value, the
// text as given before normalize, and the typed list it was read into.
// Made by the shape mapper for types that keep their type.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Values/RefinedValue.h"

namespace Wendril::Core {

class RefinedTypeValue final : public RefinedValue {
 public:
  // `value` is what the value rule made, or none to read as the checked value;
  // `raw_text` is the text before normalize, or none for TextOf the checked value.
  RefinedTypeValue(Ref<RefinedType> type, const Value& checked, const std::optional<Value>& value,
                   std::optional<std::u16string> raw_text);
  // A copy placed in a typed list.
  RefinedTypeValue(const RefinedTypeValue& other,
                   std::shared_ptr<const std::vector<Value>> neighbours, std::int32_t place);

  const Ref<RefinedType> Type;
  const Value Checked;
  const std::u16string RawText;
  const std::shared_ptr<const std::vector<Value>> Neighbours;
  const std::int32_t Place = 0;

  // The value it reads as.
  const Value& Read() const noexcept { return Base(); }
  std::u16string OwnText() const override;
};

}  // namespace Wendril::Core
