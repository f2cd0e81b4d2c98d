// try each: a value given to a list of functions and types in turn, the first
// that takes it giving the result.
#include <span>

#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Metadata/TypeOptions.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Core {

Value Interpreter::EvaluateTryEach(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  const Value subject = Evaluate(*node.A, scope, context);
  std::vector<std::u16string> names;
  for (const ExprPlan* item : node.Items) {
    // An error while an item itself is worked out is the script's fault and passes.
    const Value candidate = Values::Unwrap(Evaluate(*item, scope, context));
    names.emplace_back(Syntax::Trimming::Trim(item->Source));
    const Value arguments[1] = {subject};
    try {
      if (candidate.IsFunction()) {
        return Call(candidate, std::span<const Value>(arguments, 1), nullptr, &scope, context.From);
      }
      return CallType(candidate, std::span<const Value>(arguments, 1), nullptr, *item, context);
    } catch (const WendrilException& error) {
      // Only a value that doesn't fit moves on to the next item.
      if (!ErrorTypes::Matches(error, u"Shape") && !ErrorTypes::Matches(error, u"Validation")) {
        throw;
      }
    }
  }
  if (node.B) return Evaluate(*node.B, scope, context);
  throw Fail(node, context, Syntax::TypeFactory::NoneFits(Values::Describe(subject), names),
             u"Shape");
}

}  // namespace Wendril::Core
