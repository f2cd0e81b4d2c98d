// The HTML template a component's render returns as a fenced html block: its
// body, the scope its { } values are worked out in when the page renders,
// the module that holds it and where its body begins in the script (for the
// page renderer's errors). The body is checked as HTML when it is made.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Syntax/Grammar/StringBlock.h"
#include "Wendril.Syntax/Markup/DecodedText.h"

namespace Wendril::Core {

class Module;

struct ComponentTemplate {
  std::u16string Html;
  ScopeRef Scope;
  Module* From = nullptr;
  // The line from 1, the column from 0.
  std::pair<std::int32_t, std::int32_t> Position{1, 0};

  // `block` was read from `value`; raises Syntax at the first HTML error,
  // located in the script.
  static ComponentTemplate Make(const Syntax::StringBlock& block, Core::Scope& scope,
                                Module& module, const Syntax::DecodedText& value);
  // The two halves of Make, for a block returned many times: its check gives
  // the same answer every time, so it need only pass once.
  static void Check(const Syntax::StringBlock& block, Module& module,
                    const Syntax::DecodedText& value);
  static ComponentTemplate Checked(const Syntax::StringBlock& block, Core::Scope& scope,
                                   Module& module, const Syntax::DecodedText& value);
};

}  // namespace Wendril::Core
