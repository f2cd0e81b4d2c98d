#include "Wendril.Core/Runtime/Compiler/TryClauses.h"

#include <stdexcept>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Interpreter/CatchClauses.h"
#include "Wendril.Core/Runtime/Interpreter/RunState.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

TryClauses::TryClauses(FastBlocks& blocks, const ElementPlan& element, Lex& level) {
  for (const ElementPlan* child : element.Children) {
    const bool is_catch = child->Name == u"catch";
    if (!is_catch && child->Name != u"finally") continue;
    Lex* inside = level.Child(*child);
    if (!inside) throw std::logic_error("A try clause the region didn't see.");
    Block body{inside->OwnSlots(), blocks.CompileList(child->Children, inside)};
    if (!is_catch) {
      finally_ = std::move(body);
      continue;
    }
    Clause clause;
    clause.Element = child;
    clause.Slot = inside->Own(CatchClauses::BoundName(*child));
    if (const AttributePlan* when = child->Attribute(u"when"); when && when->Expression) {
      clause.When = blocks.Attribute(when, inside);
    }
    clause.Body = std::move(body);
    clauses_.push_back(std::move(clause));
  }
}

bool TryClauses::Catch(Env& env, const WendrilException& error, Completion& flow) const {
  for (const Clause& clause : clauses_) {
    if (!CatchClauses::Matches(*clause.Element, error)) continue;
    for (std::int32_t slot : clause.Body.Reset) env.Slots[slot] = Value::Unset();
    env.Slots[clause.Slot] = error.ToValue();
    if (clause.When) {
      const Value test = clause.When->Eval(env);
      if (!(test.IsBool() ? test.AsBool() : Values::Truthy(test))) continue;
    }
    const ErrorTypes::Handled handled = ErrorTypes::Handle(error);
    flow = RunStatements(clause.Body.Statements, env);
    return true;
  }
  return false;
}

Completion TryClauses::Finally(Env& env) const {
  for (std::int32_t slot : finally_->Reset) env.Slots[slot] = Value::Unset();
  Value& returned = env.Result ? *env.Result : RunState::Current().Returned;
  Value kept = returned;
  const Completion after = RunStatements(finally_->Statements, env);
  if (after != Completion::Normal) return after;
  returned = std::move(kept);
  return Completion::Normal;
}

}  // namespace Wendril::Core
