// A template, style or source that a component's function returned, held as
// a script value: made by the returned-block branch of a call, read back by
// the page renderer, the style collector and the document surface.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "Wendril.Core/Runtime/Interpreter/ComponentSource.h"
#include "Wendril.Core/Runtime/Interpreter/ComponentStyle.h"
#include "Wendril.Core/Runtime/Interpreter/ComponentTemplate.h"
#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

template <class T>
class ComponentValue final : public HeapObject {
 public:
  explicit ComponentValue(T held) : HeapObject(ValueKind::Host), Held(std::move(held)) {}
  const T Held;

  std::u16string_view ClassName() const override;
  std::u16string OwnText() const override;
  bool OwnEquals(const HeapObject& other) const override;
  std::size_t OwnHash() const override;

  static Value Make(T held) { return Value::Object(MakeRef<ComponentValue>(std::move(held))); }
  // The held object, or null for any other value.
  static const T* Of(const Value& value);
};

extern template class ComponentValue<ComponentTemplate>;
extern template class ComponentValue<ComponentStyle>;
extern template class ComponentValue<ComponentSource>;

}  // namespace Wendril::Core
