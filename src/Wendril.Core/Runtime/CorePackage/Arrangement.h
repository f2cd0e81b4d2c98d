// One pick of ->combinations() or ->permutations(): a plain list to scripts, which list methods
// spread over a function's parameters when it declares one for each item.
#pragma once

#include <vector>

#include "Wendril.Core/Runtime/Values/ListObject.h"

namespace Wendril::Core {

class Arrangement final : public ListObject {
 public:
  explicit Arrangement(std::vector<Value> items) : ListObject(ValueKind::List, std::move(items)) {}
  bool IsPick() const noexcept override { return true; }
  static Value Make(std::vector<Value> items) {
    return Value::Object(MakeRef<Arrangement>(std::move(items)));
  }
  // The arrangement a value is (after one step of unwrapping), or null.
  static const Arrangement* Of(const Value& value);
};

}  // namespace Wendril::Core
