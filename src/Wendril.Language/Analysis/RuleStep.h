// One link of a refinement chain as the checker judges it: the rules of that
// type and the value that reaches them (after a plain trim, when one comes
// first).
#pragma once

#include "Wendril.Core/Runtime/Types/TypeRules.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Language {

struct RuleStep {
  Core::TypeRulesPtr Rules;
  Core::Value Reached;
};

}  // namespace Wendril::Language
