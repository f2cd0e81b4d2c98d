// What an element handler is given: the interpreter, the module, the
// element's plan, the scope it runs in and the previous sibling's chain
// state, with the readers of attributes that every handler uses.
#pragma once

#include <optional>
#include <string>

#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"

namespace Wendril::Core {

class ElementRun {
 public:
  ElementRun(Interpreter& interpreter, Module& module, const ElementPlan& element, Scope& scope,
             ElementResult previous)
      : Owner(interpreter), From(module), Element(element), In(scope), Previous(previous) {}

  Interpreter& Owner;
  Module& From;
  const ElementPlan& Element;
  Scope& In;
  const ElementResult Previous;

  EvalContext Context() const { return EvalContext{&From}; }
  const AttributePlan* Attribute(std::u16string_view name) const { return Element.Attribute(name); }
  // The attribute's value evaluated; null when absent.
  Value Eval(std::u16string_view name) const;
  Value Eval(const AttributePlan& attribute) const;
  // The attribute's text with { } parts filled in; none when absent.
  std::optional<std::u16string> Text(std::u16string_view name) const;
  // An attribute read as a number, or the default when absent; a value that
  // is no number is refused with the place named as <element attribute>.
  double Number(std::u16string_view name, double fallback) const;
  // A yes/no attribute, or the default when absent.
  bool Flag(std::u16string_view name, bool fallback) const;
  // The element's content with { } parts filled in.
  std::u16string ContentText() const;
  // Runs the children in a new scope under this run's scope.
  Completion RunChildren() const;
  // RunChildren giving a script error as an error completion (`Interpreter::RunNodes`), for a
  // handler that passes its block's completion on.
  Completion RunBlock() const;
  // A located error at the element, or at an attribute.
  WendrilException Fail(Syntax::Wording message, std::u16string_view type) const;
  WendrilException FailAt(const AttributePlan* attribute, Syntax::Wording message,
                          std::u16string_view type) const;
  // Locates an error that has no location yet at an attribute.
  void LocateAt(WendrilException& error, const AttributePlan* attribute) const;
};

}  // namespace Wendril::Core
