#include "Wendril.Core/Runtime/Interpreter/RunPlans.h"

#include <mutex>

#include "Wendril.Core/Runtime/Interpreter/Lowering.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"

namespace Wendril::Core {

const std::vector<const ExprPlan*>& RunPlansOf(Interpreter& interpreter, Module& module,
                                               const Syntax::DecodedText& text, RunPlanKind kind) {
  std::u16string key(1, static_cast<char16_t>(kind));
  key += text.Value();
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

}  // namespace Wendril::Core
