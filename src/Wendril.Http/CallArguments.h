// The argument of a package command or method call at a position (when given there), else by
// name; null when it was left out.
#pragma once

#include <cstddef>
#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {
class CallContext;
}

namespace Wendril::Http {

const Core::Value* Arg(Core::CallContext& context, std::size_t index, std::u16string_view name);

}  // namespace Wendril::Http
