// SQL text whose values are pasted in instead of sent as parameters: text
// joined with + or filled in by double quotes before it reaches the call.
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"

namespace Wendril::Language {

using Syntax::BinaryNode;
using Syntax::DiagnosticSeverity;
using Syntax::ExprPtr;
using Syntax::LiteralKind;
using Syntax::LiteralNode;
using Syntax::Wording;

namespace {

// A null node gives false. The literal's kind alone is tested, so text in single quotes and text
// in double quotes both count.
bool IsText(ExprPtr node) {
  const auto* literal = node ? node->As<LiteralNode>() : nullptr;
  return literal && literal->Kind == LiteralKind::String;
}

}  // namespace

// Walks the right side of a + chain in the loop and its left side by recursion. In $a + "x" + $b,
// grouped as ($a + "x") + $b, neither outer side is text, so the call on the left side finds "x"
// and gives true. $a + $b gives false, since without a text literal it may be plain addition.
bool Analyzer::JoinsText(ExprPtr node) {
  for (const auto* binary = node ? node->As<BinaryNode>() : nullptr; binary;
       binary = binary->Right ? binary->Right->As<BinaryNode>() : nullptr) {
    if (binary->Operator != u"+") return false;
    if (IsText(binary->Left) || IsText(binary->Right) || JoinsText(binary->Left)) return true;
  }
  return false;
}

// Sorts a variable by the value it is given, for CheckSqlTextIsNotFilledIn to look up later. A
// mark is not taken back here when the variable later gets other text.
void Analyzer::NoteSqlSource(const Symbol* symbol, ExprPtr value) {
  if (!symbol) return;
  const auto* literal = value ? value->As<LiteralNode>() : nullptr;
  if (literal && literal->Kind == LiteralKind::String && literal->Template) {
    filled_texts_.insert(symbol);
  } else if (JoinsText(value)) {
    joined_texts_.insert(symbol);
  }
}

void Analyzer::CheckSqlTextIsNotFilledIn(const std::vector<const Syntax::ArgumentNode*>& arguments,
                                         const ExpressionRegion& region) {
  // The SQL is expected as the first argument without a name; a call shaped otherwise is left
  // alone.
  if (arguments.empty() || arguments.front()->Name || !arguments.front()->Value || !region.Scope ||
      !reports_) {
    return;
  }
  ExprPtr value = arguments.front()->Value;
  const Syntax::TextSpan span = region.ToSource(value->Span);
  if (const auto* variable = value->As<Syntax::VariableNode>()) {
    const std::u16string name(variable->Name);
    // The lookup uses the place where the name is read, so an inner variable of the same name is
    // the one judged.
    const int32_t at = region.ToSource(variable->NameSpan().Start);
    const Symbol* symbol = region.Scope->Innermost(at)->LookupVariable(variable->Name, at);
    if (symbol && filled_texts_.count(symbol)) {
      Report(span, DiagnosticSeverity::Warning, u"WD2005",
             Wording(u"$" + name +
                     u" was given text in double quotes, so its values are already pasted into "
                     u"the SQL and are not sent as parameters. Give $" +
                     name + u" its text in single quotes, or write the text inside the call."));
    } else if (symbol && joined_texts_.count(symbol)) {
      Report(span, DiagnosticSeverity::Warning, u"WD2005",
             Wording(u"$" + name +
                     u" was built by joining text with +, so its values are pasted into the SQL "
                     u"and are not sent as parameters: anyone who controls a value can change "
                     u"the query. Write the SQL inside the call with each value in { }: "
                     u"@sql(\"select * from users where email = {$email}\")."));
    }
    return;
  }
  // A lone literal is not a join, so double-quoted text written straight in the call passes
  // without a warning.
  if (JoinsText(value)) {
    Report(span, DiagnosticSeverity::Warning, u"WD2005",
           Wording(u"This SQL is joined with +, so its values are pasted in and are not sent as "
                   u"parameters: anyone who controls a value can change the query. Write the SQL "
                   u"as one text with each value in { }: @sql(\"select * from users where email "
                   u"= {$email}\")."));
  }
}

}  // namespace Wendril::Language
