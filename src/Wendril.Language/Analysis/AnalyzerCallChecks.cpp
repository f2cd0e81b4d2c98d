// The walk over a call's arguments. An argument written `@name` without
// brackets may be a word its parameter takes as written (a handle): the
// binding decides, not the command check, so it is not walked.
#include <utility>

#include "Wendril.Language/Analysis/Analyzer.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

void Analyzer::AnalyzeArguments(const NodeList<ArgumentNode>& arguments,
                                const ExpressionRegion& region, Analysis::Scope& scope,
                                const std::vector<TypeShape*>* lambda_shapes) {
  auto word_like = [](ExprPtr node) {
    const auto* call = node ? node->As<CommandCallNode>() : nullptr;
    return call && !call->ArgumentList;
  };
  ++argument_depth_;
  for (const ArgumentNode* argument : arguments) {
    if (!argument->Value || word_like(argument->Value)) continue;
    if (IsDotArgument(*argument)) {
      // Its parameter says what it is: the binding claims it, FlushBare the rest.
      SetAsideDotArgument(*argument, region, scope);
      continue;
    }
    if (const auto* list = argument->Value->As<ListNode>()) {
      for (ExprPtr item : list->Items) {
        if (item && !word_like(item)) AnalyzeExpr(item, region, scope, true);
      }
      continue;
    }
    if (const auto* lambda = argument->Value->As<LambdaNode>();
        lambda && lambda_shapes && !argument->Name) {
      // The shapes are the first callback's: the first lambda given in place.
      AnalyzeLambda(*lambda, region, scope, std::exchange(lambda_shapes, nullptr));
      continue;
    }
    AnalyzeExpr(argument->Value, region, scope, true);
  }
  --argument_depth_;
}

void Analyzer::FlushBare(const NodeList<ArgumentNode>& arguments, const ExpressionRegion& region,
                         Analysis::Scope& scope) {
  (void)scope;
  for (const ArgumentNode* argument : arguments) FlushDot(*argument, region);
}

}  // namespace Wendril::Language
