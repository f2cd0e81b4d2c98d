// What a statement block's assignments and calls are beyond the names they declare: a
// variable declared with a type keeps it, a member target is a write of that field, and a
// call that spells an element (send(to: "a")) is that element.
#include <memory>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/ExpressionRegion.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Code/StatementElements.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Text/TypeText.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

void Analyzer::KeepsDeclaredType(ExprPtr value, const ExpressionRegion& region,
                                 const Symbol& variable, Analysis::Scope& scope, int32_t position) {
  if (!reports_ || !value || !variable.VariableType() || FaultsHandled() ||
      InsideTry(region.Element)) {
    return;
  }
  const std::u16string type = TypeText::WithoutOptional(TextBits::Trim(*variable.VariableType()));
  if (type.empty()) return;
  const std::size_t before = analysis_->Diagnostics.size();
  CheckTypedLiteral(value, type, region, scope, position);
  if (analysis_->Diagnostics.size() == before) ReportKindForType(value, region, variable, type);
}

void Analyzer::KeepsItemType(const IndexNode& target, ExprPtr value, const ExpressionRegion& region,
                             Analysis::Scope& scope, int32_t position) {
  if (!reports_ || !value || !target.Target || FaultsHandled() || InsideTry(region.Element)) return;
  std::u16string_view name;
  TextSpan span;
  if (const auto* variable = target.Target->As<VariableNode>()) {
    name = variable->Name;
    span = region.ToSource(variable->NameSpan());
  } else if (const auto* identifier = target.Target->As<IdentifierNode>()) {
    name = identifier->Name;
    span = region.ToSource(identifier->Span);
  } else {
    return;
  }
  const Symbol* list = scope.Innermost(span.Start)->LookupVariable(name, span.Start);
  if (!list || !list->VariableType()) return;
  // As a run stores it: converted to the list's item type.
  const std::optional<std::u16string> item =
      TypeText::ItemOf(TypeText::WithoutOptional(TextBits::Trim(*list->VariableType())));
  if (item) CheckTypedLiteral(value, *item, region, scope, position);
}

void Analyzer::ReportKindForType(ExprPtr value, const ExpressionRegion& region,
                                 const Symbol& variable, std::u16string_view type) {
  const TypeShape* shape = Inference().Infer(value, region);
  if (!shape || (shape->Type() != u"list" && shape->Type() != u"map")) return;
  // A variable declared as text takes any value as its text.
  if (type == u"string") return;
  std::optional<std::u16string> problem = AssignProblem(shape, type);
  if (!problem) problem = RecordProblem(shape, type, region.ToSource(value->Span.Start));
  if (!problem) return;
  Report(region.ToSource(value->Span), DiagnosticSeverity::Error, u"WD5012",
         Wording::Format(u"$", variable.Name, u" is declared ", std::u16string(type), u", but ",
                         *problem, u"."));
}

void Analyzer::AnalyzeAssignmentTarget(const AssignmentNode& assignment,
                                       const ExpressionRegion& region, Analysis::Scope& scope) {
  // The expression walk read the target (its owner, indexes, privacy) and referenced the
  // field as written; what is left is the value's leading-dot word, which the field's
  // type gives its meaning.
  const auto* member = assignment.Target ? assignment.Target->As<MemberNode>() : nullptr;
  const auto* dot = assignment.Value ? assignment.Value->As<LambdaNode>() : nullptr;
  if (!member || !member->Target || member->Name.empty() || assignment.Operator != u"=" || !dot ||
      !dot->ItemMember) {
    return;
  }
  const TypeShape* owner = nullptr;
  if (const auto* name = member->Target->As<IdentifierNode>()) {
    const int32_t at = region.ToSource(name->Span.Start);
    if (Symbol* symbol = scope.Innermost(at)->Lookup(name->Name, at, false)) owner = symbol->Shape;
  } else {
    owner = Infer(member->Target, region);
  }
  if (!owner) return;
  if (const FieldInfo* field = owner->Fields.Find(member->Name); field && field->Shape) {
    ClaimDot(*dot, field->Shape, region);
  }
}

bool Analyzer::StatementElementOf(ExprPtr statement, const ExpressionRegion& region,
                                  Analysis::Scope& scope) {
  const auto* call = statement->As<CallNode>();
  const auto* callee = call && call->Callee ? call->Callee->As<IdentifierNode>() : nullptr;
  if (!callee) return false;
  const int32_t at = region.ToSource(callee->Span.Start);
  if (scope.Innermost(at)->Lookup(callee->Name, at, true)) return false;
  const ElementInfo* info = catalog_.GetElement(callee->Name);
  if (!info) return false;
  // Read once per call of the shared parse, so that every run walks the same element.
  auto found = parses_->Elements.find(call);
  if (found == parses_->Elements.end()) {
    std::optional<StatementElement> made = StatementElements::Read(
        region.Source, call,
        [this](std::u16string_view name) { return catalog_.GetElement(name); });
    found =
        parses_->Elements
            .emplace(call, made ? std::make_shared<StatementElement>(std::move(*made)) : nullptr)
            .first;
  }
  if (!found->second) return false;
  if (std::find(analysis_->StatementElements.begin(), analysis_->StatementElements.end(),
                found->second) == analysis_->StatementElements.end()) {
    analysis_->StatementElements.push_back(found->second);
  }
  WalkNode(*found->second->Element, scope, false);
  return true;
}

}  // namespace Wendril::Language
