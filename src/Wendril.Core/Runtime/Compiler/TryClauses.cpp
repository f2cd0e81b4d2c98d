/*
 * Ties a try's clauses to slots when compiled and readies them when run: the constructor records
 * the slots and the when expression that Takes later clears, fills and evaluates.
 */
#include "Wendril.Core/Runtime/Compiler/TryClauses.h"

#include <stdexcept>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Interpreter/CatchClauses.h"
#include "Wendril.Core/Runtime/Interpreter/RunState.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

TryClause::TryClause(FastBlocks& blocks, const ElementPlan& clause, Lex& inside)
    : Element(&clause), Reset(inside.OwnSlots()) {
  // A finally needs only Reset; its Slot stays -1, so Takes must not be called on it.
  if (clause.Name != u"catch") return;
  Slot = inside.Own(CatchClauses::BoundName(clause));
  if (const AttributePlan* when = clause.Attribute(u"when"); when && when->Expression) {
    When = blocks.Attribute(when, &inside);
  }
}

bool TryClause::Takes(Env& env, const WendrilException& error) const {
  if (!CatchClauses::Matches(*Element, error)) return false;
  // Clears what an earlier run of the clause left, before the when can read it.
  for (std::int32_t slot : Reset) env.Slots[slot] = Value::Unset();
  env.Slots[Slot] = error.ToValue();
  if (!When) return true;
  const Value test = When->Eval(env);
  return test.IsBool() ? test.AsBool() : Values::Truthy(test);
}

Lex& TryClause::Level(const ElementPlan& clause, Lex& level) {
  Lex* inside = level.Child(clause);
  if (!inside) throw std::logic_error("A try clause the region didn't see.");
  return *inside;
}

Value& TryClause::Returned(Env& env) {
  // An env with no Result uses the current run state's Returned.
  return env.Result ? *env.Result : RunState::Current().Returned;
}

}  // namespace Wendril::Core
