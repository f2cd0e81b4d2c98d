/*
 * Builds rule sets from written options and reduces option expressions to plain values.
 * FromOptions and Over both fill a fresh Options map first and call CompilePattern last, since
 * Pattern is derived from the `pattern` option and goes stale if the map changes afterwards.
 * PlainItems and PlainValue turn option text and parsed nodes into values without evaluating
 * anything; ListProblem words the refusal when that fails. The one piece of mutable process-wide
 * state is the database hook, held in an atomic so that it can be read from any thread.
 */
#include "Wendril.Core/Runtime/Types/TypeRules.h"

#include "Wendril.Core/Runtime/Types/NativeRules.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Text/NumberText.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Core {

using Syntax::Trimming::Trim;

namespace {

std::atomic<TypeRules::DatabaseHook> database_rule{nullptr};

// Splits a text at every comma into trimmed, non-empty pieces.
Value SplitCommas(std::u16string_view text) {
  std::vector<Value> items;
  size_t start = 0;
  // The bound is inclusive so that empty text and a trailing comma end normally: for "a," the last
  // round starts at 2, finds an empty piece and moves start to 3. Empty pieces are dropped, so
  // "a,,b" gives two items.
  while (start <= text.size()) {
    size_t comma = text.find(u',', start);
    if (comma == std::u16string_view::npos) comma = text.size();
    std::u16string_view piece = Trim(text.substr(start, comma - start));
    if (!piece.empty()) items.push_back(Value::Text(piece));
    start = comma + 1;
  }
  return Value::Object(ListObject::Make(std::move(items)));
}

}  // namespace

std::optional<std::u16string> TypeRules::PatternText() const {
  Value pattern;
  if (!TryGetOption(u"pattern", pattern) || pattern.IsNull()) return std::nullopt;
  if (pattern.Kind() == ValueKind::Regex) return pattern.As<RegexValue>()->Canonical();
  return std::u16string(Trim(Values::ToStr(pattern)));
}

// A `one_of` that isn't a list reads as null here, which the value check takes as no rule at all.
// Comma text therefore has to be split before it is stored, as FromOptions does.
Value TypeRules::OneOf() const {
  Value v;
  return TryGetOption(u"one_of", v) && v.IsList() ? v : Value();
}

Value TypeRules::Not() const {
  Value v;
  return TryGetOption(u"not", v) && v.IsList() ? v : Value();
}

std::optional<std::u16string> TypeRules::Text(std::u16string_view word) const {
  Value v;
  if (!TryGetOption(word, v) || v.IsNull()) return std::nullopt;
  return std::u16string(Trim(Values::ToStr(v)));
}

bool TypeRules::TryGetOption(std::u16string_view word, Value& value) const {
  return Options->TryGet(word, value);
}

// Pattern isn't tested because CompilePattern sets it only from a `pattern` option, which already
// counts in Options.
bool TypeRules::IsEmpty() const {
  return Options->Count() == 0 && !Normalize && !ValueRule && Validators.empty();
}

// The value check walks these words in this order, so `unique` is asked before `exists`.
// IsDatabaseWord spells out the same words and must be changed together with this list.
const std::vector<std::u16string>& TypeRules::DatabaseWords() {
  static const std::vector<std::u16string> words{u"unique", u"exists"};
  return words;
}

bool TypeRules::IsDatabaseWord(std::u16string_view word) {
  return word == u"unique" || word == u"exists";
}

// The acquire load pairs with the release store in SetDatabaseRule, so a thread that sees the hook
// also sees what was written before it was installed.
TypeRules::DatabaseHook TypeRules::DatabaseRule() noexcept {
  return database_rule.load(std::memory_order_acquire);
}

void TypeRules::SetDatabaseRule(DatabaseHook hook) noexcept {
  database_rule.store(hook, std::memory_order_release);
}

bool TypeRules::CompilePattern(std::u16string& problem) {
  // Cleared first, so that the early return for an absent option and the failure path both leave
  // no older pattern behind.
  Pattern = nullptr;
  Value option;
  if (!TryGetOption(u"pattern", option) || option.IsNull()) return true;
  if (option.Kind() == ValueKind::Regex) {
    // A regex value is already compiled and is shared as it is; only text goes through the parser.
    Pattern = Ref<RegexValue>(option.As<RegexValue>());
    return true;
  }
  // The dereference holds because PatternText is empty only for an absent or null option, and both
  // returned above.
  const std::u16string text = *PatternText();
  std::u16string error;
  Ref<RegexValue> regex;
  if (!RegexValue::TryParse(text, regex, error)) {
    problem = u"pattern " + text + u" isn't a regular expression: " + error + u".";
    return false;
  }
  Pattern = std::move(regex);
  return true;
}

TypeRulesPtr TypeRules::FromOptions(const OptionList& options, std::u16string& problem) {
  auto rules = std::make_shared<TypeRules>();
  for (const auto& [word, value] : options) {
    // These words take lists, so the text "a, b" is stored as the list [a, b]. A value that is
    // already a list, or any other word, is stored unchanged.
    if ((word == u"one_of" || word == u"not" || word == u"domains") && value.IsText()) {
      rules->Options->Set(word, SplitCommas(value.TextView()));
    } else {
      rules->Options->Set(word, value);
    }
  }
  if (!rules->CompilePattern(problem)) return nullptr;
  return rules;
}

// `rules` must not be null, while null defaults hand back the same object. Neither input is
// modified, because both may be shared.
TypeRulesPtr TypeRules::Over(const TypeRulesPtr& rules, const TypeRulesPtr& defaults) {
  if (!defaults) return rules;
  auto made = std::make_shared<TypeRules>();
  made->Normalize = rules->Normalize ? rules->Normalize : defaults->Normalize;
  made->ValueRule = rules->ValueRule ? rules->ValueRule : defaults->ValueRule;
  // The order decides who wins: defaults of min 1 and max 10 under rules of min 3 give min 3 and
  // max 10.
  made->Options->SetAll(*defaults->Options);
  made->Options->SetAll(*rules->Options);
  // Validators add up instead of replacing each other, and those of the defaults run first.
  made->Validators = defaults->Validators;
  made->Validators.insert(made->Validators.end(), rules->Validators.begin(),
                          rules->Validators.end());
  // The defaults were checked when they were read, so a failure here only
  // leaves the pattern out.
  std::u16string ignored;
  if (!made->CompilePattern(ignored)) made->Pattern = nullptr;
  return made;
}

const TypeRulesPtr& TypeRules::Empty() {
  static const TypeRulesPtr empty = std::make_shared<TypeRules>();
  return empty;
}

// An empty optional means "not plain", whereas a literal null gives an optional holding a null
// value; callers must keep the two apart. Nothing is looked up or run, so a bare word such as
// draft simply becomes the text "draft".
std::optional<Value> TypeRules::PlainValue(const Syntax::ExprNode* node) {
  using namespace Syntax;
  if (!node) return std::nullopt;
  switch (node->NodeKind) {
    case ExprKind::Literal: {
      const auto* literal = node->As<LiteralNode>();
      switch (literal->Kind) {
        case LiteralKind::Number: {
          double number = 0;
          if (!NumberText::TryRead(literal->Text, number)) return std::nullopt;
          return Value::Number(number);
        }
        case LiteralKind::Bool:
          return Value::Boolean(literal->Text == u"true");
        case LiteralKind::Null:
          return Value();
        case LiteralKind::Regex: {
          Ref<RegexValue> regex;
          std::u16string problem;
          if (!RegexValue::TryParse(literal->Text, regex, problem)) return std::nullopt;
          return Value::Object(regex);
        }
        case LiteralKind::String:
        case LiteralKind::Email:
        case LiteralKind::Uuid:
        case LiteralKind::Url:
        case LiteralKind::Duration:
        case LiteralKind::SlashPath:
        case LiteralKind::FilePath:
          return Value::Text(literal->Text);
      }
      return std::nullopt;
    }
    case ExprKind::CommandCall: {
      const auto* call = node->As<CommandCallNode>();
      // Only a command named without an argument list is plain, and it keeps its @ in the text.
      if (call->ArgumentList) return std::nullopt;
      return Value::Text(u"@" + std::u16string(call->Name));
    }
    case ExprKind::Identifier:
      return Value::Text(node->As<IdentifierNode>()->Name);
    case ExprKind::Member: {
      auto dotted = node->As<MemberNode>()->DottedName();
      if (!dotted) return std::nullopt;
      return Value::Text(*dotted);
    }
    case ExprKind::Unary: {
      const auto* unary = node->As<UnaryNode>();
      const auto* literal = unary->Operand ? unary->Operand->As<LiteralNode>() : nullptr;
      // A minus is accepted only directly before a number literal: -5 reads 5 and negates it,
      // while a minus before a word or another minus is refused.
      if (unary->Operator != u"-" || !literal || literal->Kind != LiteralKind::Number) {
        return std::nullopt;
      }
      auto number = PlainValue(literal);
      if (!number) return std::nullopt;
      return Value::Number(-number->AsNumber());
    }
    case ExprKind::List: {
      std::vector<Value> items;
      for (const ExprPtr& item : node->As<ListNode>()->Items) {
        auto plain = PlainValue(item);
        // One item that isn't plain refuses the whole list, so a caller never gets a shortened
        // one. Nested lists follow the same rule through the recursion.
        if (!plain) return std::nullopt;
        items.push_back(std::move(*plain));
      }
      return Value::Object(ListObject::Make(std::move(items)));
    }
    // Kinds that need evaluation, or that are only parts of other nodes, are listed instead of
    // caught by a default label, so a compiler that warns about unhandled enum values points here
    // when a kind is added.
    case ExprKind::Variable:
    case ExprKind::Argument:
    case ExprKind::MethodCall:
    case ExprKind::Call:
    case ExprKind::Index:
    case ExprKind::Cast:
    case ExprKind::Chain:
    case ExprKind::Binary:
    case ExprKind::CatchExpression:
    case ExprKind::TryEach:
    case ExprKind::Throw:
    case ExprKind::Conditional:
    case ExprKind::Pipe:
    case ExprKind::Parameter:
    case ExprKind::Lambda:
    case ExprKind::FunctionBlock:
    case ExprKind::MapEntry:
    case ExprKind::Map:
    case ExprKind::Range:
    case ExprKind::MatchArm:
    case ExprKind::Match:
    case ExprKind::Assignment:
    case ExprKind::Error:
      return std::nullopt;
  }
  return std::nullopt;
}

Value TypeRules::PlainItems(std::u16string_view text) {
  std::u16string_view trimmed = Trim(text);
  // The bracket decides how items are typed: "[1, 2]" is parsed and gives numbers, while "1, 2" is
  // split at commas and gives the texts "1" and "2".
  if (!trimmed.empty() && trimmed.front() == u'[') {
    Syntax::ParseResult parse = Syntax::ExpressionParser::ParseExpression(trimmed);
    if (!parse.Errors.empty() || !parse.Root() || !parse.Root()->Is<Syntax::ListNode>()) {
      return Value();
    }
    auto plain = PlainValue(parse.Root());
    return plain ? *plain : Value();
  }
  return SplitCommas(trimmed);
}

std::u16string TypeRules::ListProblem(std::u16string_view word, std::u16string_view text) {
  const std::u16string w(word);
  Syntax::ParseResult parse = Syntax::ExpressionParser::ParseExpression(Trim(text));
  // Text that parses without errors was refused for what its items are, so the message speaks of
  // variables and calls; otherwise the first parse error is appended.
  if (parse.Errors.empty()) {
    return w +
           u" must list plain values (numbers, text and words), not variables or calls, "
           u"such as " +
           w + u": [a, b].";
  }
  return w + u" must list plain values, separated by commas: " + w + u": [a, b]. " +
         parse.Errors.front().Message();
}

std::u16string TypeRules::TextOf(const Value& value) {
  const NativeRules& native = NativeRules::Get();
  // The password hook is asked before the value is unwrapped, and its answer wins over the other
  // text forms.
  if (native.PasswordText) {
    if (auto plain = native.PasswordText(value)) return *plain;
  }
  const Value& v = Values::Unwrap(value);
  if (HeapObject* object = v.Object()) {
    if (ISemanticText* semantic = object->AsSemanticText()) return semantic->Text();
  }
  return Values::ToStr(v);
}

}  // namespace Wendril::Core
