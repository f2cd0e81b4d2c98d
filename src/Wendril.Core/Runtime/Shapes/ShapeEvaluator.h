// What the declared types need of the interpreter: evaluating an expression
// text in a scope (defaults, computed fields, validators, parse expressions).
// The interpreter implements it; tests use a small evaluator of literals.
#pragma once

#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class ITypeScope;
class ITypeModule;
class ITypeInterpreter;

class IShapeEvaluator {
 public:
  virtual ~IShapeEvaluator() = default;
  // Parses (through the module's cache) and evaluates; script errors go on.
  virtual Value Evaluate(std::u16string_view text, const ITypeScope* scope,
                         const ITypeModule* module) = 0;
  // The rule checks' services of the same interpreter, or null.
  virtual ITypeInterpreter* Rules() { return nullptr; }
};

}  // namespace Wendril::Core
