// One thing that did not fit in a conversion: where (a path such as
// $.items[2].name), the field it concerns, and a sentence end saying what.
#pragma once

#include <optional>
#include <string>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

struct ShapeProblem {
  std::u16string Path;
  std::optional<std::u16string> Field;
  std::u16string Message;

  bool operator==(const ShapeProblem&) const = default;
  // A map with the keys "path", "field" and "message".
  Value ToValue() const;
};

}  // namespace Wendril::Core
