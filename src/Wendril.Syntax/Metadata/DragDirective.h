// Reads the argument of `@drag(front, skip: '.thumb')`: named options and
// flags from a fixed table, with problems whose spans count in the argument
// text. The page renderer turns the options into browser attributes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Syntax/Expressions/ParseResult.h"
#include "Wendril.Syntax/Markup/DirectiveProblem.h"

namespace Wendril::Syntax {

class ArgumentNode;

struct DragDirective {
  struct Option {
    std::u16string Name;
    std::u16string Type;
    std::u16string Description;
    std::u16string Written() const { return Type == u"bool" ? Name : Name + u":"; }
    bool operator==(const Option&) const = default;
  };
  struct Reading {
    std::vector<std::pair<const Option*, const ArgumentNode*>> Options;
    std::vector<DirectiveProblem> Problems;
    // Owns the argument nodes.
    ParseResult Parsed;
  };

  static const std::vector<Option>& Options();
  static const Option* Get(std::u16string_view name);
  static Reading Read(std::u16string_view text);
};

}  // namespace Wendril::Syntax
