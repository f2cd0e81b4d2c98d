// Reads the argument of `@bind($title, on: blur)`: the field it binds and its
// options, with problems whose spans count in the argument text. Only reads;
// the checker checks the values, the page renderer and the desktop package
// turn the options into behaviour.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Expressions/ParseResult.h"
#include "Wendril.Syntax/Markup/DirectiveProblem.h"

namespace Wendril::Syntax {

class ArgumentNode;

struct BindDirective {
  struct Option {
    std::u16string Name;
    std::u16string Description;
    std::optional<std::vector<std::u16string>> Choices;
    bool Flag = false;
    // The name for a flag option, else the name followed by ":".
    std::u16string Written() const { return Flag ? Name : Name + u":"; }
    bool operator==(const Option&) const = default;
  };

  struct Reading {
    std::u16string FieldPath;
    TextSpan FieldSpan{};
    // Accepted option arguments; their spans count from the start of the text.
    std::vector<const ArgumentNode*> Options;
    std::vector<DirectiveProblem> Problems;
    std::optional<TextSpan> WrongFieldSpan;
    // Owns the option nodes.
    ParseResult Parsed;

    const ExprNode* Get(std::u16string_view name) const;
    std::optional<std::u16string_view> Word(std::u16string_view name) const;
    bool Trim() const;
  };

  static const std::vector<Option>& Options();
  static const Option* GetOption(std::u16string_view name);
  static Reading Read(std::u16string_view text);
  static std::u16string Example(const Option& option);
};

}  // namespace Wendril::Syntax
