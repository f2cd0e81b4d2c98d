// Reading type rules from an XML-form type element: the plain rules from its
// attributes, the code rules from its validate, normalize and value children.
#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Types/TypeRules.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Grammar/Lexicon.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"

namespace Wendril::Core {

namespace {

using Syntax::Wording;

// A written function whose parameter count is not exactly one is refused
// with the message, at the function's own place in the file.
void CheckCallback(const Syntax::DecodedText& text, const ITypeElementRun& run,
                   std::u16string_view message) {
  Syntax::ParseResult parse = Syntax::ExpressionParser::ParseExpression(text.Value());
  const Syntax::ExprPtr root = parse.Root();
  const auto* lambda = root ? root->As<Syntax::LambdaNode>() : nullptr;
  // Goes on to the throw only for a written function with the wrong count. A text without a root,
  // a plain expression such as $value->lower() and an item function all return here, so parse
  // problems are not reported by this check.
  if (!lambda || lambda->IsItemFunction || lambda->Parameters.size() == 1) return;
  // The span counts within the decoded attribute text, so ToSource turns it into a place in the
  // file first.
  throw run.Located(WendrilException(Wording::Prose(message), u"Syntax"),
                    text.ToSource(lambda->Span.Start));
}

}  // namespace

// Gathers the rule attributes as option pairs, in the order of RuleWords rather than as written,
// and leaves it to FromOptions to build the rules. The result is never null: a refusal becomes a
// thrown error.
TypeRulesPtr TypeRules::Read(const ITypeElementRun& run) {
  const Syntax::MarkupElement& element = run.Element();
  OptionList pairs;
  for (std::u16string_view word : Syntax::Lexicon::RuleWords()) {
    const Syntax::MarkupAttribute* attribute = element.GetAttribute(word);
    if (!attribute || !attribute->Value) continue;
    std::u16string_view text = attribute->Value->Value();
    // These two words hold lists and are split into items here; every other rule goes on as text,
    // even one that looks like a number.
    if (word == u"one_of" || word == u"not") {
      Value items = PlainItems(text);
      // PlainItems answers null for a text it cannot take as a list, and ListProblem then words
      // the error.
      if (items.IsNull()) throw run.Error(element, ListProblem(word, text), word, u"Syntax");
      pairs.emplace_back(std::u16string(word), std::move(items));
    } else {
      pairs.emplace_back(std::u16string(word), Value::Text(text));
    }
  }
  std::u16string problem;
  TypeRulesPtr rules = FromOptions(pairs, problem);
  if (!rules) throw run.Error(element, problem, std::u16string_view(u"pattern"), u"Syntax");
  return rules;
}

// Returns true once the child is stored as a rule, and false for any other element name, with the
// rules untouched. Each branch makes its checks before it stores anything, so a throw leaves the
// rules as they were.
bool TypeRules::TryAddChild(TypeRules& rules, const Syntax::MarkupElement& child,
                            const ITypeElementRun& run, bool may_have_code_rules) {
  auto fail = [&](const char16_t* message) {
    return run.Error(child, Wording::Prose(message), std::nullopt, u"Syntax");
  };
  auto fail_located = [&](const char16_t* message) {
    return run.Located(WendrilException(Wording::Prose(message), u"Syntax"), child.Span.Start);
  };
  if (child.Name == u"validate") {
    const Syntax::MarkupAttribute* test = child.GetAttribute(u"test");
    if (!test || !test->Value) throw fail(u"<validate> needs a test: test=\"$value > 0\".");
    const std::u16string_view* message = child.GetAttributeValue(u"message");
    // Validators add up in written order, while normalize and value may each appear once. A
    // missing message is kept as nullopt.
    rules.Validators.push_back(
        {*test->Value, message ? std::optional<std::u16string>(*message) : std::nullopt});
    return true;
  }
  if (child.Name == u"normalize") {
    // Tested first, so a misplaced normalize gets this message even if its value is missing too.
    if (!may_have_code_rules) {
      throw fail(
          u"<normalize> only goes in a type made with with=\"...\" from one other type, "
          u"such as <type name=\"Slug\" with=\"string\">.");
    }
    // The filled slot itself marks that one was already read, so a second is refused instead of
    // replacing the first.
    if (rules.Normalize) throw fail(u"A type can only have one <normalize>.");
    const Syntax::MarkupAttribute* value = child.GetAttribute(u"value");
    if (!value || !value->Value) {
      throw fail(u"<normalize> needs a value: value=\"$value->lower()\".");
    }
    CheckCallback(*value->Value, run, u"A normalize callback takes exactly one parameter.");
    rules.Normalize = *value->Value;
    return true;
  }
  if (child.Name == u"value") {
    if (!may_have_code_rules) {
      throw fail_located(
          u"value: only goes in a type made from one other type, such as type MultiplierEntry "
          u"with [string] { value: .group(1)->to_int() }. A type with fields reads as its "
          u"record.");
    }
    if (rules.ValueRule) throw fail_located(u"A type can only have one value: rule.");
    const Syntax::MarkupAttribute* value = child.GetAttribute(u"value");
    if (!value || !value->Value) {
      throw fail_located(u"value: needs what the value reads as, such as value: $value->to_int().");
    }
    // Must come before the assignment below, so that a callback with the wrong parameter count is
    // never stored.
    CheckCallback(*value->Value, run,
                  u"A value: callback takes exactly one parameter, the checked value.");
    rules.ValueRule = *value->Value;
    return true;
  }
  return false;
}

// Takes the rules as a script value instead of an element, and hands a problem back as text where
// Read would throw.
std::optional<std::u16string> TypeRules::ProjectProblem(std::u16string_view type_name,
                                                        const Value& rules,
                                                        std::u16string_view label) {
  OptionList pairs;
  // Anything but a map leaves the pairs empty, which FromOptions then sees as no rules given.
  if (rules.IsMap()) {
    for (const MapObject::Entry& entry : rules.As<MapObject>()->Snapshot()) {
      pairs.emplace_back(std::u16string(entry.Key.TextView()), entry.Item);
    }
  }
  std::u16string problem;
  TypeRulesPtr built = FromOptions(pairs, problem);
  if (!built) return problem;
  return built->ProblemFor(type_name, label);
}

}  // namespace Wendril::Core
