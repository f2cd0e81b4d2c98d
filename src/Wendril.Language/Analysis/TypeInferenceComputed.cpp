// The shape of a type's value rule: the expression reads the value the type is made from as
// `$value` (or as its one parameter) and the declared type itself as `$this` or the item.
#include "Wendril.Language/Analysis/DocumentAnalysis.h"
#include "Wendril.Language/Analysis/ExpressionRegion.h"
#include "Wendril.Language/Analysis/TypeInference.h"
#include "Wendril.Language/Analysis/TypeShape.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

TypeShape* TypeInference::ComputedResult(ExprPtr node, TypeShape* value, TypeShape* item,
                                         const ExpressionRegion& region,
                                         std::optional<std::u16string_view> parameter) {
  if (!node) return TypeShape::Unknown();
  switch (node->NodeKind) {
    case ExprKind::Variable: {
      const std::u16string_view name = static_cast<const VariableNode&>(*node).Name;
      if ((!parameter && name == u"value"sv) || (parameter && name == *parameter)) return value;
      if (name == u"value"sv) return Infer(node, region);
      if (name == u"this"sv || name == ReservedItemName) return item;
      return Infer(node, region);
    }
    case ExprKind::Lambda: {
      const auto& lambda = static_cast<const LambdaNode&>(*node);
      if (lambda.IsBareDot()) {
        // Rewritten nodes live in an arena the analysis owns, so no freed
        // address can stand for another node.
        NodeArena& arena = *analysis_.New<NodeArena>();
        return ComputedResult(ExpressionParser::DotMethodCalls(lambda.Body, arena), value, item,
                              region, parameter);
      }
      if (lambda.Parameters.size() == 1 && lambda.Body && !lambda.Body->Is<FunctionBlockNode>() &&
          !parameter) {
        return ComputedResult(lambda.Body, value, item, region,
                              std::u16string_view(lambda.Parameters[0]->Name));
      }
      return Infer(node, region);
    }
    case ExprKind::MethodCall: {
      const auto& call = static_cast<const MethodCallNode&>(*node);
      return InferMethod(call.Name, ComputedResult(call.Target, value, item, region, parameter),
                         call.Arguments(), region);
    }
    case ExprKind::Pipe: {
      const auto& pipe = static_cast<const PipeNode&>(*node);
      const auto* call = pipe.Right ? pipe.Right->As<CallNode>() : nullptr;
      const auto* name = call && call->Callee ? call->Callee->As<IdentifierNode>() : nullptr;
      if (name && !FunctionNamed(name->Name, region.ToSource(name->Span.Start))) {
        return InferMethod(name->Name, ComputedResult(pipe.Left, value, item, region, parameter),
                           call->ArgumentList->Items, region);
      }
      return Infer(node, region);
    }
    default:
      return Infer(node, region);
  }
}

}  // namespace Wendril::Language
