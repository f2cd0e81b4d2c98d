// Argument kinds judged on run-time values: the kind of a value as the kind
// table reads it, and the Type error a built-in raises when an argument does
// not fit its parameter's type text ("The 'count' argument needs a number,
// but 'soon' is text."). Used by the binder of built-ins and by tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

struct ArgumentValues {
  // The kind of a value: number, string, bool, date, list, map, fn, null, or
  // the type name of anything else; refined values count as what they hold.
  static std::u16string Kind(const Value& value);
  // The problem text, or nothing when the value fits the type text.
  static std::optional<std::u16string> Problem(std::optional<std::u16string_view> type_text,
                                               const Value& value);
  // Raises the whole message as a Type error when the value does not fit.
  static void Check(std::u16string_view name, std::optional<std::u16string_view> type_text,
                    const Value& value);
};

}  // namespace Wendril::Core
