// The database words of a call: an argument that must be a model (or a
// table's name), and the table a command such as @db names.
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Language/Analysis/TypeShape.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

using Syntax::DiagnosticSeverity;
using Syntax::LiteralKind;
using Syntax::LiteralNode;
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
  if ((shape->Keyword && (*shape->Keyword == u"model" || *shape->Keyword == u"record")) ||
      shape->Type() == u"any" || shape->Type() == u"record") {
    return;
  }
  // A variable is judged only by a type written for it: its value may be a model.
  if (variable) {
    const int32_t at = region.ToSource(variable->Span.Start);
    const Symbol* symbol = region.Scope->Innermost(at)->LookupVariable(variable->Name, at);
    if (!symbol || (!symbol->VariableType && !symbol->ParameterType)) return;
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
  const Syntax::ArgumentNode* table = nullptr;
  for (const Syntax::ArgumentNode* argument : arguments) {
    if (argument->Name && *argument->Name == u"table") table = argument;
  }
  if (!table && !arguments.empty() && !arguments.front()->Name) table = arguments.front();
  if (!table || !table->Value || FaultsHandled()) return;
  // Whether a named table exists needs the tables the migrations make, which
  // the checker doesn't replay: only the blank name is judged.
  if (IsBlankText(table->Value)) {
    Report(region.ToSource(table->Value->Span), DiagnosticSeverity::Error, u"WD5005",
           Wording(u"A table name cannot be blank. Write the table's name: @db('posts')."));
  }
}

}  // namespace Wendril::Language
