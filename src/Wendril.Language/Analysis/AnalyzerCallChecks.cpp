// The walk over a call's arguments. An argument written `@name` without
// brackets may be a word its parameter takes as written (a handle): the
// binding decides, not the command check, so it is not walked.
#include <utility>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"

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
  for (const ArgumentNode* argument : arguments) {
    FlushDot(*argument, region);
    // An @name no handle parameter took is a command the run can't find; a
    // function value's body runs where it is called, maybe inside a try.
    if (taken_references_.erase(argument) || lambda_depth_ > 0 || FaultsHandled() ||
        !IsUnknownReference(argument->Value, region, scope)) {
      continue;
    }
    AnalyzeExpr(argument->Value, region, scope, true);
  }
}

bool Analyzer::IsUnknownReference(ExprPtr node, const ExpressionRegion& region,
                                  const Analysis::Scope& scope) const {
  const auto* call = node ? node->As<CommandCallNode>() : nullptr;
  if (!call || call->ArgumentList || call->Name.find(u'.') != std::u16string_view::npos ||
      catalog_.GetCommand(call->Name) || catalog_.GetRetiredCommand(call->Name)) {
    return false;
  }
  const Symbol* found = scope.Lookup(call->Name, region.ToSource(call->Span.Start), false);
  return !found || found->Kind != SymbolKind::Function;
}

void Analyzer::ReportUnknownCall(const IdentifierNode& callee, const ExpressionRegion& region) {
  const std::u16string name(callee.Name);
  // same(...) and any name a mask's cells; the mask checks are the run's.
  if (name.empty() || name == u"same" || name == u"any") return;
  // A statement written as a call of an element's name is that element.
  if (catalog_.GetElement(name)) return;
  const TextSpan span = region.ToSource(callee.Span);
  const bool capital = name.front() >= u'A' && name.front() <= u'Z';
  if (!capital && catalog_.GetCommand(name)) {
    Report(span, DiagnosticSeverity::Error, u"WD5001",
           Wording(u"Commands start with @: @" + name + u"(...)."),
           {QuickFix::Replace(u"Change to @" + name, {span.Start, 0}, u"@")});
    return;
  }
  if (!catalog_.GetMethods(name, u"any", nullptr).empty()) {
    Report(span, DiagnosticSeverity::Error, u"WD5003",
           Wording(name + u"() is a method: call it on a value ($x->" + name +
                   u"()) or pipe into it ($x |> " + name + u"())."));
    return;
  }
  // A capitalised call names a type, which may live in another file.
  const std::u16string elsewhere = NestedElsewhere(name);
  if (!elsewhere.empty()) {
    Report(span, DiagnosticSeverity::Error, u"WD5001",
           Wording(u"No type named " + name + u" is declared or imported here." + elsewhere),
           NestedElsewhereFix(name).value_or(std::vector<QuickFix>{}));
    return;
  }
  Report(span, DiagnosticSeverity::Error, u"WD5001",
         Wording(u"Unknown function '" + name + u"'. Declare it with " + FnHint(name) + u"."),
         capital ? ImportTypeFixes(name, span) : std::vector<QuickFix>{});
}

}  // namespace Wendril::Language
