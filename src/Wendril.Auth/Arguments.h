// How the sign-in commands read their arguments: by position or by name, and as text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Auth {

// The argument at the position, else the named one; null when neither was given.
inline Core::Value Given(const Core::CallContext& call, std::size_t index,
                         std::u16string_view name) {
  const Core::Value* value = call.Argument(index, name);
  return value && !value->IsUnset() ? *value : Core::Value();
}

// A value's text (a semantic value's own text), or none for null.
inline std::optional<std::u16string> TextOf(const Core::Value& given) {
  const Core::Value& value = Core::Values::Unwrap(given);
  if (value.IsNull() || value.IsUnset()) return std::nullopt;
  return Core::Values::ToStr(value);
}

}  // namespace Wendril::Auth
