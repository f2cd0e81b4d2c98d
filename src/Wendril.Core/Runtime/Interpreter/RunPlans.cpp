/*
 * Turns text met during a run into plans once and keeps them in the module, so running it again
 * costs a lookup. RunPlansOf lowers a text by kind; RunElementOf takes a statement's plan and
 * decides whether its bare call means an element. Both hold RunPlansLock from lookup to insert, so
 * two threads can't lower the same entry twice.
 */
#include "Wendril.Core/Runtime/Interpreter/RunPlans.h"

#include <mutex>

#include "Wendril.Core/Runtime/Interpreter/Lowering.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Syntax/Code/StatementElements.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"

namespace Wendril::Core {

const std::vector<const ExprPlan*>& RunPlansOf(Interpreter& interpreter, Module& module,
                                               const Syntax::DecodedText& text, RunPlanKind kind) {
  // The kind is the key's first character: the text `x` is kept as `ex` for an expression and as
  // `tx` for a template, so the two don't share plans.
  std::u16string key(1, static_cast<char16_t>(kind));
  key += text.Value();
  // Equal texts at two source positions get separate plans.
  const std::int32_t at = text.ToSource(0);
  std::lock_guard<std::mutex> hold(module.RunPlansLock);
  auto found = module.RunPlans.find({key, at});
  if (found != module.RunPlans.end()) return found->second;
  Lowering lowering(interpreter, module);
  std::vector<const ExprPlan*> plans;
  switch (kind) {
    case RunPlanKind::Statements:
      plans = lowering.ExpressionStatements(text);
      break;
    case RunPlanKind::Expression:
      plans.push_back(lowering.Expression(text));
      break;
    case RunPlanKind::Template:
      plans.push_back(lowering.Template(text, 0));
      break;
  }
  return module.RunPlans.emplace(std::make_pair(std::move(key), at), std::move(plans))
      .first->second;
}

const ElementPlan* RunElementOf(Interpreter& interpreter, Module& module,
                                const Syntax::DecodedText& text, const ExprPlan& statement,
                                Scope& scope) {
  const auto* call = statement.Node ? statement.Node->As<Syntax::CallNode>() : nullptr;
  const auto* callee = call && call->Callee ? call->Callee->As<Syntax::IdentifierNode>() : nullptr;
  if (!callee) return nullptr;
  Value held;
  // A variable anywhere up the scope chain wins over an element of that name. This is asked before
  // the cache because the answer depends on the scope, while the cached plan is found by call node
  // alone.
  if (scope.TryGet(Names::Intern(callee->Name), held) || !module.FindElement(callee->Name)) {
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(module.RunPlansLock);
  auto found = module.RunElements.find(call);
  if (found != module.RunElements.end()) return found->second;
  auto lookup = [&module](std::u16string_view name) -> const Syntax::ElementInfo* {
    const ElementDefinition* definition = module.FindElement(name);
    return definition ? &definition->Info : nullptr;
  };
  std::optional<Syntax::StatementElement> made =
      Syntax::StatementElements::Read(text, call, lookup);
  const ElementPlan* plan = nullptr;
  if (made) {
    auto kept = std::make_shared<Syntax::StatementElement>(std::move(*made));
    Lowering lowering(interpreter, module);
    plan = lowering.CheckedElement(*kept->Element);
    // Kept once it passed: a call refused every time it runs leaves nothing behind.
    module.KeepAlive(kept);
  }
  // A null plan is stored too, so a call that Read turns down isn't read again.
  module.RunElements.emplace(call, plan);
  return plan;
}

}  // namespace Wendril::Core
