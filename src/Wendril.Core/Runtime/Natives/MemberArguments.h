// Argument readers for the members of native values, with the same messages
// as the core package's method arguments (which sit in a layer above).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class CallContext;

namespace MemberArguments {

// "->name()".
std::u16string Display(const CallContext& context);
// A required number: the Argument error when missing, the Type error when not a number.
double Number(const CallContext& context, std::size_t index, std::u16string_view name);

}  // namespace MemberArguments

}  // namespace Wendril::Core
