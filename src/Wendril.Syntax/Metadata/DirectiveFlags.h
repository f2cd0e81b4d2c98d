// How a yes/no option written as `name: true` should be written as a flag,
// and the short examples that option messages quote. Used by the directive
// option readers, the handler shorthands and the checker's quick fix.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {

class ArgumentNode;

struct DirectiveFlags {
  // "name" for `name: true`, "not name" for `name: false`; none when the
  // argument is missing, already a flag, unnamed or not a bool literal.
  static std::optional<std::u16string> Spelling(const ArgumentNode* argument);
  static std::u16string Message(const ArgumentNode& argument);
  // From the argument's name to the end of its value: what the flag replaces.
  static TextSpan Span(const ArgumentNode& argument);
  // The "name: value" example a description ends with, or "name: …".
  static std::u16string Example(std::u16string_view name, std::u16string_view description);
  // A bool literal node's value, or none for any other node.
  static std::optional<bool> BoolLiteral(const class ExprNode* node);
  // A bare identifier's name or a plain string literal's text, else none.
  static std::optional<std::u16string_view> Word(const class ExprNode* node);
};

}  // namespace Wendril::Syntax
