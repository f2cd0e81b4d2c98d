// The database words of a call: an argument that must be a model (or a
// table's name), and the table a command such as @db names, which the project's
// migrations and models must make.
#include <map>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/DataTables.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Language/Analysis/TypeShape.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

using Syntax::DiagnosticSeverity;
using Syntax::LiteralKind;
using Syntax::LiteralNode;
using Syntax::QuickFix;
using Syntax::TextSpan;
using Syntax::Wording;

namespace {

bool IsBlankText(Syntax::ExprPtr node) {
  const auto* literal = node ? node->As<LiteralNode>() : nullptr;
  return literal && literal->Kind == LiteralKind::String && !literal->Template &&
         !literal->BlockTag && Syntax::Trimming::Trim(literal->Text).empty();
}

}  // namespace

void Analyzer::CheckModelArgument(Syntax::ExprPtr value, const ExpressionRegion& region,
                                  bool table_allowed) {
  if (!value || !region.Scope || FaultsHandled()) return;
  const auto* variable = value->As<Syntax::VariableNode>();
  if (!value->Is<LiteralNode>() && !value->Is<Syntax::ListNode>() &&
      !value->Is<Syntax::MapNode>() && !value->Is<Syntax::LambdaNode>() &&
      !value->Is<Syntax::IdentifierNode>() && !variable) {
    return;
  }
  const TypeShape* shape = Infer(value, region);
  if (!shape) return;
  if ((shape->Keyword() && (*shape->Keyword() == u"model" || *shape->Keyword() == u"record")) ||
      shape->Type() == u"any" || shape->Type() == u"record") {
    return;
  }
  // A variable is judged only by a type written for it: its value may be a model.
  if (variable) {
    const int32_t at = region.ToSource(variable->Span.Start);
    const Symbol* symbol = region.Scope->Innermost(at)->LookupVariable(variable->Name, at);
    if (!symbol || (!symbol->VariableType() && !symbol->ParameterType())) return;
  }
  if (table_allowed && shape->Type() == u"string") {
    if (IsBlankText(value)) {
      Report(region.ToSource(value->Span), DiagnosticSeverity::Error, u"WD5005",
             Wording(u"A table name cannot be blank."));
    }
    return;
  }
  if (!shape->Name &&
      (shape->Type() == u"type" || (shape->Type() == u"map" && !value->Is<Syntax::MapNode>()))) {
    return;
  }
  Report(region.ToSource(value->Span), DiagnosticSeverity::Error, u"WD5005",
         Wording(u"This argument needs " +
                 std::u16string(table_allowed ? u"a model or a table name" : u"a model") +
                 u", but its type is " + shape->Display() + u"."));
}

void Analyzer::CheckDbTable(const std::vector<const Syntax::ArgumentNode*>& arguments,
                            const ExpressionRegion& region) {
  const Syntax::ArgumentNode* table = DataTables::TableArgument(arguments);
  if (!table || !table->Value || FaultsHandled()) return;
  if (IsBlankText(table->Value)) {
    Report(region.ToSource(table->Value->Span), DiagnosticSeverity::Error, u"WD5005",
           Wording(u"A table name cannot be blank. Write the table's name: @db('posts')."));
    return;
  }
  const std::optional<std::u16string> word = DataTables::Word(table->Value);
  if (!word || !analysis_->ReadsProject) return;
  const TextSpan span = region.ToSource(table->Value->Span);
  bool complete = true;
  const std::map<std::u16string, std::vector<FieldInfo>> known =
      DataTables::Known(*analysis_, span.Start, complete);
  // Tables the migrations may make out of sight (raw SQL, a file not understood) are not
  // judged, nor a name when nothing names any table.
  if (!complete || known.empty() || known.count(*word)) return;
  std::vector<std::u16string> names;
  for (const auto& entry : known) names.push_back(entry.first);
  const std::optional<std::u16string> closest = Syntax::Spelling::Closest(*word, names);
  std::u16string message = u"No migration or model makes a table '" + *word + u"'.";
  std::vector<QuickFix> fixes;
  if (closest) {
    message += u" Did you mean " + *closest + u"?";
    // Inside the quotes of a text, so the fix keeps them.
    const TextSpan inner = table->Value->Is<LiteralNode>()
                               ? TextSpan(span.Start + 1, static_cast<int32_t>(word->size()))
                               : span;
    fixes.push_back(QuickFix::Replace(u"Change to " + *closest, inner, *closest));
  } else {
    std::u16string listed;
    for (const std::u16string& name : names) listed += (listed.empty() ? u"" : u", ") + name;
    message += u" The tables are: " + listed + u".";
  }
  Report(span, DiagnosticSeverity::Warning, u"WD5013", Wording(message), std::move(fixes));
}

}  // namespace Wendril::Language
