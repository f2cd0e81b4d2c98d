// Values a bound control sends back, read by their binding's options: `trim`
// removes surrounding white space, `as:` converts to a string, a bool, a
// whole number or a number. Stateless; the live renderer uses it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Syntax {
struct BindDirective;
}

namespace Wendril::Web {

struct BoundValues {
  // (value, none) or (null, the message for the person) when the value doesn't fit.
  using Result = std::pair<Core::Value, std::optional<std::u16string>>;
  static Result Read(const Core::Value& value, bool trim, std::optional<std::u16string_view> as,
                     std::u16string_view key);
  static Result As(const Core::Value& value, std::u16string_view word, std::u16string_view key);
};

}  // namespace Wendril::Web
