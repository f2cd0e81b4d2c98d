// Reads the argument of `@class(done: $todo.done)` and of the condition-first
// form `@class({ $open: 'open' })` into entries of classes and conditions,
// with problems whose spans count in the argument text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Markup/DirectiveProblem.h"

namespace Wendril::Syntax {

struct ClassDirective {
  struct Entry {
    TextSpan Condition{};
    TextSpan Classes{};
    // The class without quotes when the class comes first; none in the
    // condition-first form, where Classes is an expression.
    std::optional<std::u16string> ClassName;
    bool operator==(const Entry&) const = default;
  };
  struct Reading {
    std::vector<Entry> Entries;
    std::vector<DirectiveProblem> Problems;
    bool ConditionFirst = false;
  };

  static Reading Read(std::u16string_view text);
  // Not empty, no leading digit; letters, digits, "_" and "-" only.
  static bool IsClassName(std::u16string_view name);
};

}  // namespace Wendril::Syntax
