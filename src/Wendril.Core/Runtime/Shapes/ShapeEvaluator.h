// What the declared types need of the interpreter: evaluating an expression
// text in a scope (defaults, computed fields, validators, parse expressions,
// normalize and value rules), calling a function value, running factories and
// construct blocks. The interpreter implements it; tests use a small one.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Syntax {
class MarkupElement;
}

namespace Wendril::Core {

class ITypeScope;
class ITypeModule;
class ITypeInterpreter;
class RefinedType;
class TypeScope;

class IShapeEvaluator {
 public:
  virtual ~IShapeEvaluator() = default;
  // Parses (through the module's cache) and evaluates; script errors go on.
  virtual Value Evaluate(std::u16string_view text, const ITypeScope* scope,
                         const ITypeModule* module) = 0;
  // Whether the text (evaluated before, so it parses) is a constant: then `constant` is the very
  // value Evaluate gives for it each time, and CountConstant does the rest of Evaluate's work.
  virtual bool ConstantOf(std::u16string_view /*text*/, const ITypeModule* /*module*/,
                          Value& /*constant*/) {
    return false;
  }
  // Evaluate's work for a constant besides its value: its one step counted when no check is
  // due; false, counting nothing, when one is (Evaluate then counts it near the check).
  virtual bool CountConstant() { return false; }
  // Calls a function value with the arguments.
  virtual Value Call(const Value& function, const std::vector<Value>& arguments,
                     const ITypeScope* scope, const ITypeModule* module) = 0;
  // Runs the type's factory for the value (raising when it calls itself).
  virtual Value RunFactory(const RefinedType& type, const Value& value) = 0;
  // The innermost running factory is for `type` and its value is this one.
  virtual bool FactoryChecked(const RefinedType& type, const Value& value) = 0;
  // Runs a construct block's statements (all children but its field
  // elements) in a new scope under `scope`; a return, break or error that
  // ends them is raised.
  virtual void RunConstruct(const Syntax::MarkupElement& block, const ITypeScope* scope,
                            const ITypeModule* module) = 0;
  // The content text with each { } expression evaluated, turned into text by
  // `to_text` and, unless the template marks it raw, passed through `escape`
  // (when given); the literal parts copied.
  virtual std::u16string Interpolate(
      std::u16string_view text, const ITypeScope* scope, const ITypeModule* module,
      const std::function<std::u16string(std::u16string_view)>* escape,
      const std::function<std::u16string(const Value&)>& to_text, bool flag) = 0;
  // The rule checks' services of the same interpreter, or null.
  virtual ITypeInterpreter* Rules() { return nullptr; }
};

}  // namespace Wendril::Core
