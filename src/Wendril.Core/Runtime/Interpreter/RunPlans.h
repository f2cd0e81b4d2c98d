// Plans of texts that are only known while a module runs (event handler
// texts, the parts of shorthand steps, the bodies of component sources),
// lowered once per module and text and kept with the module.
#pragma once

#include <vector>

#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Syntax/Markup/DecodedText.h"

namespace Wendril::Core {

class Interpreter;
class Module;
class Scope;

enum class RunPlanKind : char16_t { Statements = u's', Expression = u'e', Template = u't' };

// Statements give one plan each; an expression or a template one plan.
const std::vector<const ExprPlan*>& RunPlansOf(Interpreter& interpreter, Module& module,
                                               const Syntax::DecodedText& text, RunPlanKind kind);

// The element a statement of such a text spells as a call (`send(to: $a)`):
// a call of a bare name that is no variable of the scope but an element of
// the module; made once per call node. Null for any other statement.
const ElementPlan* RunElementOf(Interpreter& interpreter, Module& module,
                                const Syntax::DecodedText& text, const ExprPlan& statement,
                                Scope& scope);

}  // namespace Wendril::Core
