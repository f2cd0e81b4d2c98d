// Runs the handler of a page or window event: statements, one value naming a
// function or a component method, or a row of shorthand steps (`toggle:`,
// `increment:`, `reset:`, `cycle:`, `call:` ...) acting on component fields.
// The page runtime and the desktop session call RunHandler with the
// component's scope, where `this` is the component record and " defaults"
// may answer a field's starting value.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Syntax/Markup/DecodedText.h"

namespace Wendril::Syntax {
class ExprNode;
}

namespace Wendril::Core {

class Interpreter;
class Module;
class Scope;

struct EventHandlers {
  // `window`: the handler belongs to a desktop window, where shorthand
  // modifiers are refused and a bare bool field is flipped.
  static void RunHandler(Interpreter& interpreter, const Syntax::DecodedText& text, Scope& scope,
                         Module& module, bool window);
  static void RunShorthands(Interpreter& interpreter, const Syntax::DecodedText& text, Scope& scope,
                            Module& module, bool modifiers_allowed);
  // Calls the function a variable holds, or the method of `this` of that
  // name; false when there is neither. `at` is the variable's source offset.
  static bool CallHandlerValue(Interpreter& interpreter, std::u16string_view name, std::int32_t at,
                               Scope& scope, Module& module, std::span<const Value> arguments);
  static void ExecuteStatements(Interpreter& interpreter, const Syntax::DecodedText& text,
                                Scope& scope, Module& module, bool declare_all, bool declare_new);
  static bool DefaultOf(Interpreter& interpreter, Scope& scope, std::u16string_view field,
                        Value& value);
  static std::optional<double> MinOf(const Syntax::ExprNode& field, Scope& scope);
  static std::optional<std::vector<std::u16string>> EnumValuesOf(const Syntax::ExprNode& field,
                                                                 Scope& scope);
  // The name of a plain variable node ($count, not $.count), else none.
  static std::optional<std::u16string_view> FieldName(const Syntax::ExprNode* node);
};

}  // namespace Wendril::Core
