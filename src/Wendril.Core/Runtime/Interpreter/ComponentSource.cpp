#include "Wendril.Core/Runtime/Interpreter/ComponentSource.h"

#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/RunPlans.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Grammar/StringBlock.h"

namespace Wendril::Core {

std::optional<ComponentSource> ComponentSource::Make(const Syntax::MarkupElement& function,
                                                     const Syntax::DecodedText& value,
                                                     Core::Scope& scope, Module& module) {
  const auto block = Syntax::ComponentScript::SourceBlock(function, value.Value());
  if (!block || block->Problem) return std::nullopt;
  ComponentSource source;
  source.Text = Syntax::ComponentScript::BlockText(*block, value);
  source.IsLatex = Syntax::StringBlock::ValueType(block->Language()) == u"latex";
  if (source.IsLatex) source.Values = Syntax::ComponentScript::LatexValues(source.Text);
  source.Scope = ScopeRef(&scope);
  source.From = &module;
  return source;
}

std::u16string ComponentSource::Fill(Interpreter& interpreter, const Escape& escape) const {
  const EvalContext context{From};
  if (!IsLatex) {
    const auto& plans = RunPlansOf(interpreter, *From, Text, RunPlanKind::Template);
    const ExprPlan& plan = *plans.front();
    std::u16string out;
    if (plan.Op == ExprOp::Template) {
      interpreter.AppendTemplate(plan, *Scope, context, out);
    } else {
      Values::AppendStr(interpreter.Evaluate(plan, *Scope, context), out);
    }
    return out;
  }
  const std::u16string& body = Text.Value();
  std::u16string out;
  size_t at = 0;
  for (const Syntax::ComponentScript::LatexValue& value : *Values) {
    out.append(body, at, static_cast<size_t>(value.Open) + 1 - at);
    const auto& plans = RunPlansOf(interpreter, *From, value.Expression, RunPlanKind::Expression);
    const Value result = interpreter.Evaluate(*plans.front(), *Scope, context);
    if (auto escaped = escape ? escape(Values::ToStr(result)) : Values::ToStr(result)) {
      out += *escaped;
    }
    at = static_cast<size_t>(value.Close);
  }
  out.append(body, at);
  return out;
}

}  // namespace Wendril::Core
