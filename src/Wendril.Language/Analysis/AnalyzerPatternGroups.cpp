// The `group` method of a type whose values carry a pattern: what the pattern
// captured, by number or name. A call's literal group is checked against the
// pattern's groups, with the nearest name offered; the groups are offered to
// completion where the argument is written.
#include <algorithm>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Types/PatternGroups.h"
#include "Wendril.Core/Runtime/Types/TypeRules.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/NumberText.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

// Gives a type whose pattern captures something a `group` method, and later judges the calls to
// it. AddPatternGroups builds the method symbol and records it with its pattern in group_methods_;
// CheckPatternGroup looks the called symbol up there, so it ignores a `group` method that did not
// come from here. The check hands the choices to completion before it looks at the argument's
// value, so they are offered even when the argument is missing or is not a literal.
std::u16string Digits(std::size_t number) {
  // The digits are plain ASCII, so each char widens to one char16_t unchanged.
  const std::string text = std::to_string(number);
  return std::u16string(text.begin(), text.end());
}

// A number, a text without anything filled in, or a minus before a number.
std::optional<Core::Value> LiteralOf(const ExprNode* node) {
  if (!node) return std::nullopt;
  // The sign is kept apart from the literal's text: for -2 the operand reads as 2 and the result
  // is 2 * -1.
  double sign = 1;
  if (const auto* unary = node->As<UnaryNode>(); unary && unary->Operator == u"-") {
    sign = -1;
    node = unary->Operand;
    const auto* number = node ? node->As<LiteralNode>() : nullptr;
    // A minus before anything but a number literal, such as -'a' or --1, counts as not literal and
    // is left unjudged.
    if (!number || number->Kind != LiteralKind::Number) return std::nullopt;
  }
  const auto* literal = node->As<LiteralNode>();
  if (!literal) return std::nullopt;
  if (literal->Kind == LiteralKind::Number) {
    if (std::optional<double> read = NumberText::TryRead(literal->Text)) {
      return Core::Value::Number(sign * *read);
    }
    return std::nullopt;
  }
  if (literal->Kind == LiteralKind::String && !literal->Template && sign > 0) {
    return Core::Value::Text(std::u16string(literal->Text));
  }
  return std::nullopt;
}

}  // namespace

void Analyzer::AddPatternGroups(const MarkupElement& element, TypeShape* value) {
  // A type without methods gets `group` only when ComputesValue holds for its element.
  if (value->Methods.size() == 0 && !ComputesValue(element, 0)) return;
  // A `group` the type wrote itself is kept. One made here earlier is found in group_methods_ and
  // replaced, so this can run again on the same shape.
  if (const Symbol* const* written = value->Methods.Find(u"group");
      written && !group_methods_.count(*written)) {
    return;
  }
  const MarkupAttribute* pattern = element.GetAttribute(u"pattern");
  if (!pattern || !pattern->Value) return;
  // The pattern the hoisting kept on the type's declaration shape.
  const Symbol* type = analysis_->RootScope
                           ? analysis_->RootScope->Lookup(DeclarationName(element), 0, false)
                           : nullptr;
  // The type found by name must have this very shape as its instance; otherwise another type of
  // the same name could lend its pattern.
  const Core::TypeRulesPtr rules = type && type->Shape && type->Shape->Instance == value
                                       ? type->Shape->PatternGroups()
                                       : Core::TypeRulesPtr();
  // A pattern without capturing groups gets no method at all, so group(0) is not offered for it
  // either.
  if (!rules || !rules->Pattern ||
      Core::RegexValue::GroupOrder(rules->Pattern->Matcher()).empty()) {
    return;
  }
  auto* method = analysis_->New<Symbol>(u"group", SymbolKind::Function);
  method->Span = TrimmedSpan(*pattern->Value);
  method->Element = &element;
  method->Edit().Description =
      u"A part of the value its pattern captured: ->group(1) for the first group, "
      u"->group('divisor') for a named one, ->group(0) for the whole match. raw reads the text as "
      u"it was given, before normalize changed it. Null when the group took no part in the "
      u"match.";
  auto* result = analysis_->New<TypeShape>(u"string");
  result->Declared = true;
  method->ReturnShape = result;
  FunctionParameter which;
  which.Name = u"which";
  which.Type = u"int|string";
  FunctionParameter raw;
  raw.Name = u"raw";
  raw.Type = u"bool";
  raw.Default = u"false";
  method->Parameters = {std::move(which), std::move(raw)};
  // This entry is what lets CheckPatternGroup recognise the symbol and what allows a later call to
  // replace it.
  group_methods_[method] = rules->Pattern.Get();
  value->Methods.Set(u"group", method);
}

void Analyzer::CheckPatternGroup(const Symbol& method, const NodeList<ArgumentNode>& arguments,
                                 const ExpressionRegion& region, TextSpan name_span) {
  auto made = group_methods_.find(&method);
  if (made == group_methods_.end()) return;
  const Core::RegexValue& pattern = *made->second;
  const std::vector<std::u16string> order = Core::RegexValue::GroupOrder(pattern.Matcher());
  std::vector<std::u16string> choices;
  // Zero stands for the whole match, so the loop runs one past the number of groups: two groups
  // give 0, 1 and 2.
  for (std::size_t i = 0; i <= order.size(); ++i) choices.push_back(Digits(i));
  for (const std::u16string& name : Core::PatternGroups::NamedGroups(order)) {
    choices.push_back(u"'" + name + u"'");
  }
  // An argument named `which` wins wherever it stands; without one, the first unnamed argument is
  // taken. A call with only raw: given therefore ends up in the same branch as an empty call.
  const ArgumentNode* chosen = nullptr;
  for (const ArgumentNode* argument : arguments) {
    if (argument->Name && *argument->Name == u"which") {
      chosen = argument;
      break;
    }
  }
  if (!chosen) {
    for (const ArgumentNode* argument : arguments) {
      if (!argument->Name) {
        chosen = argument;
        break;
      }
    }
  }
  if (!chosen) {
    // An empty group( offers the choices wherever the cursor stands before its first character.
    const std::u16string& text = source_->Text();
    std::size_t at = static_cast<std::size_t>(std::max(0, name_span.End()));
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
    if (at >= text.size() || text[at] != u'(') return;
    // Each place is added before the character there is tested, so a bracket at the very end of
    // the text still gets one. Two blanks inside the brackets give three places.
    for (++at;; ++at) {
      analysis_->ExpectedTypes.push_back(
          {TextSpan(static_cast<int32_t>(at), 0), u"group", choices, nullptr});
      if (at >= text.size() || (text[at] != u' ' && text[at] != u'\t')) break;
    }
    return;
  }
  if (!chosen->Value) return;
  const TextSpan span = region.ToSource(chosen->Value->Span);
  analysis_->ExpectedTypes.push_back({span, u"group", choices, nullptr});
  // Types with a `factory` attribute get the choices, but their literals are not judged.
  if (method.Element && method.Element->GetAttribute(u"factory")) return;
  const std::optional<Core::Value> literal = LiteralOf(chosen->Value);
  if (!literal) return;
  const std::u16string type_name = DeclarationName(*method.Element);
  std::optional<std::u16string> problem;
  std::optional<std::u16string> suggestion;
  // A pattern that throws while it is tried gives no report. The nearest name is sought only for
  // text, as a wrong number has no spelling to compare.
  try {
    problem = Core::PatternGroups::Problem(pattern, type_name, *literal);
    if (problem && literal->IsText()) {
      suggestion = Core::PatternGroups::Closest(pattern, literal->TextView());
    }
  } catch (const Core::WendrilException&) {
    return;
  }
  if (!problem) return;
  std::vector<QuickFix> fixes;
  if (suggestion) {
    fixes.push_back(
        QuickFix::Replace(u"Change to '" + *suggestion + u"'", span, u"'" + *suggestion + u"'"));
  }
  Report(span, DiagnosticSeverity::Error, u"WD5009", Wording(*problem), std::move(fixes));
}

}  // namespace Wendril::Language
