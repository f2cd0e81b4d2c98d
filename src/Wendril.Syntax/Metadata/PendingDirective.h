// Reads the argument of `@pending('crumple', for: 'delete')`: the classes an
// element gets while an action runs and the methods whose actions count.
// HandlerCalls tells the renderer whether a handler runs such a method.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Markup/DirectiveProblem.h"

namespace Wendril::Syntax {

struct PendingDirective {
  struct Reading {
    std::vector<DirectiveProblem> Problems;
    std::optional<TextSpan> Classes;
    std::optional<TextSpan> For;
  };

  static Reading Read(std::u16string_view text);
  // The handler is `$method`, a `call: $method` shorthand, or calls
  // `$this->method(...)` (case-sensitive).
  static bool HandlerCalls(std::u16string_view handler, std::u16string_view method);
};

}  // namespace Wendril::Syntax
