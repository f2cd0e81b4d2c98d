// Binds the arguments of a built-in method call, as they were written (values, names, bare
// words, `not` words, values after named ones), to the positional layout of the method's
// signature through the shared binding plan, so a run and the checker agree on what fills
// which parameter. Then checks each argument against its parameter's kind, converts the ones
// whose type asks for it, and words every problem as a script error.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Syntax {
class Signature;
}

namespace Wendril::Core {

class Interpreter;
class Scope;
struct EvalContext;
struct ExprPlan;
struct MethodDefinition;

// What a handler receives: one value per parameter position (an omitted one holds null and
// its bit in `Omitted`), and the named values no parameter took.
struct BoundArguments {
  std::vector<Value> Positional;
  std::vector<std::pair<std::u16string, Value>> Named;
  std::uint64_t Omitted = 0;
};

class ArgumentBinder {
 public:
  // `display` is how the call is named in messages ("->sort()"). Arguments are evaluated in
  // `scope`; a bare word is never evaluated unless its parameter takes it as a value.
  static void Bind(Interpreter& interpreter, const Syntax::Signature& signature,
                   std::u16string_view display, const ExprPlan& node, Scope& scope,
                   const EvalContext& context, BoundArguments& out);
  // Whether the call's written arguments are plain positional values: no names, no bare words.
  static bool PlainValues(const ExprPlan& node, Scope& scope, const EvalContext& context);
  // Checks and converts arguments already in the signature's positions; counts included. A
  // function given for a callback must fit it; `receiver` (a method's) may spread its items.
  static void ForNativeParameters(const Syntax::Signature& signature, std::u16string_view display,
                                  BoundArguments& arguments, const Value* receiver = nullptr);
};

}  // namespace Wendril::Core
