// What a built-in command receives when a script calls it: the interpreter,
// the command's name, the evaluated arguments, and the scope and module of
// the call site. Made by the interpreter for each call.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class Interpreter;
class Module;
class Scope;

class CallContext {
 public:
  CallContext(Interpreter& interpreter, std::u16string_view name, std::span<const Value> positional,
              const std::vector<std::pair<std::u16string, Value>>* named, Scope* scope,
              Module* module)
      : Owner(interpreter),
        Name(name),
        Positional(positional),
        Named(named),
        CallScope(scope),
        CallModule(module) {}

  Interpreter& Owner;
  std::u16string_view Name;
  std::span<const Value> Positional;
  const std::vector<std::pair<std::u16string, Value>>* Named;
  Scope* CallScope;
  Module* CallModule;
  // The receiver is held by this call alone (or by it and the variable the result is stored
  // back into), so a method that gives a changed copy may change the receiver and give it.
  bool ReceiverUnique = false;
  // Positions (below 64) that no argument filled after binding: they read as not given.
  std::uint64_t Omitted = 0;
  // A command's call (@name()), not a method's: how messages name it.
  bool IsCommand = false;
  // The call as written, when the caller kept it: a check that explains itself reads its
  // arguments' source there. Null for calls made without a site (a callback, a pipe).
  const struct ExprPlan* Site = nullptr;

  // The positional argument at `index` (from 0), else the named one, else none.
  const Value* Argument(std::size_t index, std::u16string_view name) const;
};

}  // namespace Wendril::Core
