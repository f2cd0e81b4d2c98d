// Refinements judged without running code: the rules of a type that need
// nothing but the value (min, max, pattern, one_of, not), read from each
// type of a refinement chain and checked from the built-in end inwards. A
// normalize step is followed only when it is a plain trim; any other code
// rule stops the walk, since what it does can't be known here. A pattern
// that runs into the engine's limits counts as a match, so a slow pattern
// never makes a report.
#include <algorithm>
#include <map>

#include "Wendril.Core/Runtime/Natives/MoneyType.h"
#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Core/Runtime/Types/TypeRules.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Core/Runtime/Values/SemanticTypes.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/RuleStep.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Grammar/Lexicon.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/TypeText.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;
using Core::TypeRules;
using Core::TypeRulesPtr;
using Core::Value;

namespace {

// The static rule words in reading order.
constexpr std::u16string_view kStaticRuleWords[] = {u"min", u"max", u"pattern", u"one_of", u"not"};

// The first problem the rules find in the value, items of a list rule read
// as the root reads them; none when the value passes or the check fails.
std::optional<std::u16string> FirstProblem(const TypeRules& rules, const Value& value,
                                           std::u16string_view root) {
  // The converter keeps a reference to this copy, so the copy has to live until CheckPlain
  // returns.
  const std::u16string root_name(root);
  const TypeRules::ItemConverter converter = [&](const Value& item) {
    return Analyzer::PlainAs(root_name, item);
  };
  std::optional<std::u16string> first;
  try {
    // Returning false ends the check, so the message kept is the first one and not the last.
    rules.CheckPlain(value, &converter, nullptr, true, [&](const std::u16string& message) {
      first = message;
      return false;
    });
  } catch (const Core::WendrilException&) {
    return std::nullopt;
  }
  return first;
}

// The text, number and yes/no items of a one_of or not list, each read as
// the root reads it.
std::vector<Value> Scalars(const Value& list, std::u16string_view root) {
  // A value that isn't a list, such as a rule that wasn't written, gives an empty result, so
  // callers needn't test for it. Nested lists, maps and nulls among the items are dropped.
  std::vector<Value> out;
  if (!list.IsList()) return out;
  for (const Value& item : list.As<Core::ListObject>()->Snapshot()) {
    if (item.IsText() || item.IsNumber() || item.IsBool()) {
      out.push_back(Analyzer::PlainAs(root, item));
    }
  }
  return out;
}

// The comparison is strict, so both sides must have been read with the same root through PlainAs;
// otherwise a text and the value it stands for would differ.
bool Contains(const std::vector<Value>& values, const Value& value) {
  return std::any_of(values.begin(), values.end(),
                     [&](const Value& v) { return Core::Values::StrictEquals(v, value); });
}

}  // namespace

// Null covers several cases that callers treat alike: no static rule is written, a list isn't
// plain, or FromOptions refuses the options. Nothing is reported from here.
TypeRulesPtr Analyzer::ReadRules(const MarkupElement& element) {
  TypeRules::OptionList options;
  for (std::u16string_view word : kStaticRuleWords) {
    const MarkupAttribute* attribute = element.GetAttribute(word);
    if (!attribute || !attribute->Value) continue;
    std::u16string_view text = attribute->Value->Value();
    if (word == u"one_of" || word == u"not") {
      Value items = TypeRules::PlainItems(text);
      // One list that can't be read without running code drops all the rules of the element, so
      // that a value is never judged by a part of them.
      if (items.IsNull()) return nullptr;
      options.emplace_back(std::u16string(word), std::move(items));
    } else {
      options.emplace_back(std::u16string(word), Value::Text(text));
    }
  }
  if (options.empty()) return nullptr;
  std::u16string problem;
  try {
    return TypeRules::FromOptions(options, problem);
  } catch (const Core::WendrilException&) {
    return nullptr;
  }
}

// The result is kept by the element's address, null included, so an element without usable rules
// is read only once. The elements must therefore stay in place as long as the cache is used.
TypeRulesPtr Analyzer::RulesOf(const MarkupElement& element) {
  auto found = rules_.find(&element);
  if (found != rules_.end()) return found->second;
  TypeRulesPtr rules = ReadRules(element);
  rules_.emplace(&element, rules);
  return rules;
}

// Answers yes only when the step can be nothing but the built-in trim of a string. Each doubt
// gives no, which makes StaticRefinementRules stop instead of judging a value that might have been
// changed in another way.
bool Analyzer::IsPlainStringTrim(const MarkupElement& type_element,
                                 const MarkupElement& normalize) {
  const std::vector<std::u16string> bases = WithNames(type_element);
  if (bases.size() != 1 || bases.front() != u"string") return false;
  // With an extension of string that has its own trim, value.trim() need not be the built-in one.
  if (const auto found = analysis_->ExtensionMethods.find(u"string");
      found != analysis_->ExtensionMethods.end() && found->second.Contains(u"trim")) {
    return false;
  }
  const MarkupElement* parent = type_element.Parent;
  const MarkupElement* first = nullptr;
  for (const auto& node : analysis_->Markup->Nodes) {
    if (node->Kind() == MarkupNodeKind::Element) {
      first = static_cast<const MarkupElement*>(node.get());
      break;
    }
  }
  // When the type sits inside an element other than the document's first one, its siblings are
  // searched too: an extend, or an import with a path, could bring in another trim.
  if (parent && parent != first) {
    for (const MarkupElement* child : parent->ChildElements()) {
      if (child->Name == u"extend") return false;
      if (child->Name == u"import" && child->GetAttribute(u"path")) return false;
    }
  }
  const std::u16string_view* value = normalize.GetAttributeValue(u"value");
  if (!value) return false;
  const ParseResult parse = ExpressionParser::ParseExpression(*value);
  if (!parse.Errors.empty() || parse.Nodes.size() != 1) return false;
  const auto* call = parse.Root() ? parse.Root()->As<MethodCallNode>() : nullptr;
  // The brackets must be written and empty: value.trim() passes, value.trim('x') doesn't.
  if (!call || call->Name != u"trim" || !call->ArgumentList || !call->Arguments().empty()) {
    return false;
  }
  // The call must be made on the variable itself. In value.lower().trim() the target is another
  // call, so the step is more than a trim and is refused.
  const auto* target = call->Target ? call->Target->As<VariableNode>() : nullptr;
  return target && target->Name == u"value";
}

// Pairs the rules of each type with the value as it stands when it reaches that type. When the
// walk has to stop, the steps gathered so far are returned, since those rules can still be judged.
// Take A, a string with a plain trim, and B refining A with its own normalize: for " ab " the
// result is A's rules with "ab", and nothing for B.
std::vector<RuleStep> Analyzer::StaticRefinementRules(const MarkupElement& type_element,
                                                      const Value& value) {
  std::vector<RuleStep> steps;
  const std::vector<const MarkupElement*> chain = RefinementChain(type_element);
  Value current = value;
  const bool ignore_case = html_mode_ || kind_ != 0;
  // The chain begins at the type itself, so it is walked backwards to start from the built-in end.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const MarkupElement& element = **it;
    for (const MarkupElement* child : element.ChildElements()) {
      const bool normalize = ignore_case ? TextCase::EqualsIgnoringCase(child->Name, u"normalize")
                                         : child->Name == u"normalize";
      if (!normalize) continue;
      // The step is applied before the rules of the same element are paired with the value,
      // wherever it is written among the children. Only the first normalize child is looked at.
      if (!current.IsText() || !IsPlainStringTrim(element, *child)) return steps;
      current = Value::Text(std::u16string(Trimming::Trim(current.TextView())));
      break;
    }
    TypeRulesPtr rules = RulesOf(element);
    // Without readable rules for this type the walk ends as well, and the types further out aren't
    // judged.
    if (!rules) return steps;
    steps.push_back({std::move(rules), current});
  }
  return steps;
}

// Expects the steps in the order StaticRefinementRules gives them, so the problem named is the one
// nearest the built-in type. The message shows the text as it was written, while the rules are
// checked against the value each step reached, which may be trimmed.
std::optional<std::u16string> Analyzer::RefinementProblem(std::u16string_view type_name,
                                                          std::u16string_view value_text,
                                                          std::u16string_view root,
                                                          const std::vector<RuleStep>& steps) {
  for (const RuleStep& step : steps) {
    if (std::optional<std::u16string> problem = FirstProblem(*step.Rules, step.Reached, root)) {
      return u"'" + std::u16string(value_text) + u"' doesn't fit " + std::u16string(type_name) +
             u": it " + *problem + u".";
    }
  }
  return std::nullopt;
}

// Reads a text as the root type where that works and otherwise gives the item back unchanged: for
// a value that isn't text, a root that isn't a native type, or a conversion that fails or throws.
// The reason for a failure is dropped, so callers can't tell it from an item that needed no
// conversion.
Value Analyzer::PlainAs(std::u16string_view root, const Value& item) {
  if (!item.IsText() || !NativeTypes::Get(root)) return item;
  Value converted;
  std::optional<std::u16string> problem;
  try {
    if (Core::SemanticTypes::TryConvert(root, item, converted, problem)) return converted;
  } catch (const Core::WendrilException&) {
  }
  return item;
}

// Other errors of the run count as a match too, not just the engine's limits, so that a failure is
// never taken for a value that doesn't fit.
bool Analyzer::SafeMatch(const Core::RegexValue& regex, std::u16string_view text) {
  try {
    return regex.Run([&](const Core::CompiledRegex& matcher) { return matcher.IsMatch(text); });
  } catch (const Core::WendrilException&) {
    return true;
  } catch (const Core::RegexLimitExceeded&) {
    return true;
  }
}

std::optional<std::u16string> Analyzer::TypeArgumentProblem(std::u16string_view type_text,
                                                            std::u16string_view type_name,
                                                            const Value& value) {
  const std::size_t open = type_text.find(u'(');
  if (open == std::u16string_view::npos || type_text.empty() || type_text.back() != u')') {
    return std::nullopt;
  }
  // Takes what lies between the first opening bracket and the last character: "int(min: 1)" has 11
  // characters with the bracket at 3, so 6 characters are taken from 4 on, "min: 1".
  const std::u16string_view inside = type_text.substr(open + 1, type_text.size() - open - 2);
  try {
    Core::Ref<Core::MapObject> options = Core::TypeRef::ParseArgs(inside);
    if (!options) return std::nullopt;
    TypeRules::OptionList pairs;
    for (const Core::MapObject::Entry& entry : options->Snapshot()) {
      pairs.emplace_back(std::u16string(entry.Key.TextView()), entry.Item);
    }
    std::u16string problem;
    TypeRulesPtr rules = TypeRules::FromOptions(pairs, problem);
    // Options that can't be made into rules say nothing about the value, so no problem is given
    // for it here.
    if (!rules) return std::nullopt;
    // Options wrong for the type are the type text's report, not the value's.
    if (rules->ProblemFor(type_name, type_text)) return std::nullopt;
    if (std::optional<std::u16string> found = FirstProblem(*rules, value, type_name)) {
      return u"This doesn't fit " + std::u16string(type_text) + u": it " + *found + u".";
    }
  } catch (const Core::WendrilException&) {
  }
  return std::nullopt;
}

void Analyzer::CheckTypeArguments(std::u16string_view type_text, TextSpan span) {
  // Arguments, and a set's item, are written in brackets: most types have none.
  if (type_text.find(u'(') == std::u16string_view::npos) return;
  // The optional mark has to go first, because the test below expects the text to end with the
  // closing bracket.
  std::u16string text = TypeText::WithoutOptional(Trimming::Trim(type_text));
  // The item of a set goes through the same checks, but keeps the span of the whole written type,
  // so that is where a problem is shown.
  if (std::optional<std::u16string> item = TypeText::SetItem(text)) {
    return CheckTypeArguments(*item, span);
  }
  const std::size_t open = text.find(u'(');
  // A text that has no name before the bracket, or that goes on after the closing one, as
  // "int(min: 1)[]" does, is not checked here.
  if (open == std::u16string::npos || open == 0 || text.back() != u')') return;
  const std::u16string base(Trimming::Trim(std::u16string_view(text).substr(0, open)));
  // Arguments of a name that isn't built in are left alone, as ProblemFor is asked here about
  // built-in types only.
  if (!WType::IsBuiltInName(base)) return;
  const std::u16string_view inside =
      std::u16string_view(text).substr(open + 1, text.size() - open - 2);
  std::optional<std::u16string> problem;
  try {
    Core::Ref<Core::MapObject> options = Core::TypeRef::ParseArgs(inside);
    if (!options) return;
    TypeRules::OptionList pairs;
    for (const Core::MapObject::Entry& entry : options->Snapshot()) {
      pairs.emplace_back(std::u16string(entry.Key.TextView()), entry.Item);
    }
    std::u16string refused;
    // Problems come from two places: options that make no rules at all are explained in refused,
    // while rules that are readable but wrong for this type are explained by ProblemFor.
    TypeRulesPtr rules = TypeRules::FromOptions(pairs, refused);
    if (!rules) {
      problem = refused;
    } else {
      // A native type keeps its spelling; another built-in name is put in lower case before the
      // rules are asked about it.
      const std::u16string name = NativeTypes::Get(base) ? base : TextCase::ToLowerAscii(base);
      problem = rules->ProblemFor(name, text);
    }
  } catch (const Core::WendrilException&) {
    return;
  }
  // An empty problem is no report, which covers options refused without a reason.
  if (problem && !problem->empty()) {
    Report(span, DiagnosticSeverity::Error, u"WD3006", Wording(*problem));
  }
}

std::optional<std::vector<std::u16string>> Analyzer::RefinementChoices(
    const MarkupElement& type_element, std::u16string_view root_name) {
  TypeRulesPtr main;
  std::vector<TypeRulesPtr> chain_rules;
  for (const MarkupElement* element : RefinementChain(type_element)) {
    TypeRulesPtr rules = RulesOf(*element);
    // The first type in the chain with a readable one_of supplies the choices. When its rules are
    // null, main stays null and the next type that has the attribute takes its place. Null entries
    // still go into the list, and ChoicesFromRules skips them.
    if (!main && element->GetAttribute(u"one_of")) main = rules;
    chain_rules.push_back(std::move(rules));
  }
  return ChoicesFromRules(main, chain_rules, root_name);
}

// No result means that there is no list of choices; an empty list means that there is one but
// nothing from it may be offered. The choices keep the order of the main one_of and are narrowed
// by the other types of the chain.
std::optional<std::vector<std::u16string>> Analyzer::ChoicesFromRules(
    const TypeRulesPtr& rules, const std::vector<TypeRulesPtr>& chain_rules,
    std::u16string_view root_name) {
  if (!rules || !rules->OneOf().IsList()) return std::nullopt;
  std::vector<std::u16string> out;
  // For a password the choices are held back, so its allowed values don't appear among the offered
  // ones.
  if (root_name == u"password") return out;
  std::optional<std::vector<Value>> allowed;
  std::vector<Value> excluded;
  std::vector<const TypeRules*> judges;
  for (const TypeRulesPtr& other : chain_rules) {
    if (!other || other == rules) continue;
    if (other->OneOf().IsList()) {
      std::vector<Value> listed = Scalars(other->OneOf(), root_name);
      if (!allowed) {
        allowed = std::move(listed);
      } else {
        // Each further one_of narrows the list: [b, c, d] followed by [c, d] leaves [c, d]. The
        // first one is taken whole, as an unset list means no limit while an empty one would allow
        // nothing.
        std::erase_if(*allowed, [&](const Value& v) { return !Contains(listed, v); });
      }
    }
    for (Value& item : Scalars(other->Not(), root_name)) excluded.push_back(std::move(item));
    // Rules made up of one_of and not alone are already covered by the two lists, so only types
    // with another word, such as min or pattern, have to judge each choice. The pointers stay
    // valid because chain_rules holds the rules.
    for (const Value& word : other->Options->Keys()) {
      if (word.TextView() != u"one_of" && word.TextView() != u"not") {
        judges.push_back(other.get());
        break;
      }
    }
  }
  // With the choices a, b and c, the allowed values b, c and d, and c excluded, only b is left,
  // and it must still pass the judges.
  for (const Value& choice : Scalars(rules->OneOf(), root_name)) {
    if (allowed && !Contains(*allowed, choice)) continue;
    if (Contains(excluded, choice)) continue;
    if (std::any_of(judges.begin(), judges.end(),
                    [&](const TypeRules* judge) { return !judge->AcceptsKnownChoice(choice); })) {
      continue;
    }
    std::u16string text = Core::Values::ToStr(choice);
    // Values that differ can have the same text, so duplicates are looked for after the
    // conversion.
    if (std::find(out.begin(), out.end(), text) == out.end()) out.push_back(std::move(text));
  }
  return out;
}

// Looks for the two pieces of text first, so that most types are done before anything is parsed. A
// declared type is checked too when its chain of refinements ends at money.
void Analyzer::CheckMoneyRates(std::u16string_view type_text, TextSpan span) {
  if (type_text.find(u'(') == std::u16string_view::npos ||
      type_text.find(u"rates") == std::u16string_view::npos) {
    return;
  }
  const std::u16string base = TypeBase(type_text);
  if (base != u"money") {
    const MarkupElement* declared = TypeElementNamed(base);
    if (!declared || RefinedRoot(*declared) != u"money") return;
  }
  std::optional<std::u16string> problem;
  // A type text that can't be parsed at this point gets the message about a literal map, since it
  // is known to have a bracket and the word rates.
  const Core::TypeRefPtr reference = Core::TypeRef::Parse(type_text);
  if (!reference) {
    problem =
        u"money rates need a literal map of currency codes to positive numbers, such as rates: { "
        u"EUR: 0.8 }.";
  }
  // Goes from the outermost type towards its base and stops at the first one that has rates, so at
  // most one problem is reported.
  for (const Core::TypeRef* at = reference.get(); at && !problem; at = at->Base.get()) {
    Value rates;
    if (!at->Options || !at->Options->TryGet(u"rates", rates)) continue;
    // Here the rates were written after the brackets of a list, as in money[](rates: { EUR: 0.8
    // }), so they belong to the list and not to the money type.
    if (at->Base && at->Base->ListDepth > 0) {
      problem = u"Give rates to the money item type before [], as in money(rates: { EUR: 0.8 })[].";
    } else {
      // The table is needed only for the call and thrown away: what counts is whether ReadRates
      // finds a problem.
      std::map<std::u16string, Platform::Decimal> table;
      problem = Core::MoneyType::ReadRates(rates, table);
    }
    break;
  }
  if (problem) Report(span, DiagnosticSeverity::Error, u"WD3006", Wording(*problem));
}

}  // namespace Wendril::Language
