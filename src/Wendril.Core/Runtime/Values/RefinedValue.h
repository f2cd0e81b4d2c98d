// A value seen through a refined type: it behaves as its base value in every
// value rule (`Values::Unwrap` takes the one step). The type system's refined
// values derive from it and add their type.
#pragma once

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class RefinedValue : public HeapObject {
 public:
  explicit RefinedValue(Value base) noexcept
      : HeapObject(ValueKind::Refined), base_(std::move(base)) {}
  const Value& Base() const noexcept { return base_; }
  std::u16string_view ClassName() const override { return u"refined"; }
  void ListUnshared(std::vector<HeapObject*>& out) const override {
    HeapObject* object = base_.Object();
    if (object && !object->IsShared()) out.push_back(object);
  }

 private:
  const Value base_;
};

}  // namespace Wendril::Core
