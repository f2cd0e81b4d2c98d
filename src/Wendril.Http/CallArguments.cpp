/*
 * Finds one argument of a call by position, then by name; the pointer returned lives no longer
 * than the call's arguments.
 */
#include "Wendril.Http/CallArguments.h"

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"

namespace Wendril::Http {

const Core::Value* Arg(Core::CallContext& context, std::size_t index, std::u16string_view name) {
  // One bit per position; from 64 up no bit is tested.
  bool omitted = index < 64 && (context.Omitted >> index & 1);
  if (index < context.Positional.size() && !omitted && !context.Positional[index].IsUnset()) {
    return &context.Positional[index];
  }
  if (context.Named) {
    for (const auto& [key, value] : *context.Named) {
      if (key == name) return &value;
    }
  }
  return nullptr;
}

}  // namespace Wendril::Http
