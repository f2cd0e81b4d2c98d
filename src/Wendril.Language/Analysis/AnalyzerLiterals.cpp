// Literal values that meet a written type (a typed `let` or `set`): whether
// the value fits, decided without running anything, with a message that
// says why not. Built-in types are judged by the run's own conversions,
// unions of built-in types member by member, enums by their words; whatever
// can't be decided here is let through.
#include <algorithm>
#include <charconv>
#include <string>

#include "Wendril.Core/Runtime/Interpreter/Lowering.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Core/Runtime/Values/SemanticTypes.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/NativeTypeCache.h"
#include "Wendril.Language/Analysis/RuleStep.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Text/NumberText.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/TypeText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

namespace {

// With no format given, to_chars writes the shortest text that reads back as the same number, so
// 0.1 shows as 0.1 and not as a long row of digits.
std::u16string NumberText(double number) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
  if (error != std::errc()) return u"";
  return Utf8::Decode(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

// A number literal's value: digits with `_` or `,` between groups, a sign,
// a point and an exponent.
std::optional<double> NumberOf(std::u16string_view text) {
  // Most literals have no group marks, and are read where they are.
  if (text.find_first_of(u"_,") == std::u16string_view::npos) {
    return Syntax::NumberText::TryRead(text);
  }
  // Group marks are dropped wherever they stand, without checking the size of the groups: 1_000
  // and 1,000 both read as 1000.
  std::u16string digits;
  for (char16_t c : text) {
    if (c != u'_' && c != u',') digits += c;
  }
  return Syntax::NumberText::TryRead(std::u16string_view(digits));
}

// A number fits the plain number type as it is, while no native type takes that name.
bool NumberFitsAsIs(std::u16string_view type) {
  return type == u"number"sv && NativeTypeCache::NoneBearsOwnWords();
}

// The name of a built-in type as the run reads it: lower-cased unless a
// native type is written so; `native` is that native type, when it is one.
std::optional<std::u16string> BuiltInName(std::u16string_view written,
                                          NativeTypePtr* native = nullptr) {
  // Nullopt means the name isn't built in, and `native` is then left as the caller had it. On
  // success a given `native` is set, to null when the type is a plain one.
  const std::u16string bare = TypeInference::WithoutTypeArguments(Trimming::Trim(written));
  if (!WType::IsBuiltInName(bare)) return std::nullopt;
  // The spelling as written is tried before the lower-cased one, so a native type whose name has
  // capitals keeps them.
  if (NativeTypePtr found = NativeTypeCache::Get(bare)) {
    if (native) *native = std::move(found);
    return bare;
  }
  std::u16string lower = TextCase::ToLowerInvariant(bare);
  // A name written in lower case was just asked for.
  if (native) *native = lower == bare ? nullptr : NativeTypeCache::Get(lower);
  return lower;
}

}  // namespace

// Trimming comes first so that line breaks around the text don't count: a block holding 1 and 2 on
// lines of their own gives 2, while "5" followed by a line break is one line and gives nullopt.
std::optional<int32_t> Analyzer::TextBlockLines(std::u16string_view text) {
  text = Trimming::Trim(text);
  if (text.empty()) return std::nullopt;
  int32_t lines = 1;
  for (char16_t c : text) lines += c == u'\n' ? 1 : 0;
  if (lines < 2) return std::nullopt;
  return lines;
}

// The root scope is asked only when the inner lookup finds nothing. A nearer symbol that isn't an
// enum therefore hides an enum of the same name in the root scope, and the answer is null.
const Symbol* Analyzer::EnumSymbol(std::u16string_view name, Analysis::Scope& scope,
                                   int32_t position) {
  const Symbol* symbol = scope.Innermost(position)->Lookup(name, position, false);
  if (!symbol && analysis_->RootScope) {
    symbol = analysis_->RootScope->Lookup(name, position, false);
  }
  return symbol && symbol->EnumValues() ? symbol : nullptr;
}

// Nullopt means either that the value fits or that it can't be decided; callers treat both as no
// problem. Number is read only when Text is absent.
std::optional<std::u16string> Analyzer::LiteralProblem(const LiteralValue& value,
                                                       std::u16string_view type_text,
                                                       Analysis::Scope& scope, int32_t position) {
  const Core::Value given =
      value.Text ? Core::Value::Text(*value.Text) : Core::Value::Number(value.Number);
  // An exception that gets this far means the check itself couldn't finish, so the literal is let
  // through. Conversions whose failure is the answer are caught further in and become messages.
  try {
    return LiteralProblemOf(given, type_text, scope, position);
  } catch (const Core::WendrilException&) {
    return std::nullopt;
  }
}

// The cases are tried in a fixed order: union, list, built-in type, enum, then a type declared in
// markup. The first that recognises the type decides, so a built-in name wins over an enum or
// declared type of the same name. Union members come back through here one at a time.
std::optional<std::u16string> Analyzer::LiteralProblemOf(const Core::Value& value,
                                                         std::u16string_view type_text,
                                                         Analysis::Scope& scope, int32_t position) {
  const std::u16string type = TypeText::WithoutOptional(Trimming::Trim(type_text));
  if (type.empty() || !(value.IsText() || value.IsNumber())) return std::nullopt;
  if (value.IsNumber() && NumberFitsAsIs(type)) return std::nullopt;
  // The value as a message shows it, written only when there is a problem to tell.
  auto shown = [&value] {
    return value.IsText() ? std::u16string(value.TextView()) : NumberText(value.AsNumber());
  };
  // A union of built-in types: fits when one member takes it. A text without
  // a bar is one member, and one without a bracket no list.
  const std::vector<std::u16string> members = type.find(u'|') == std::u16string::npos
                                                  ? std::vector<std::u16string>()
                                                  : TypeText::Members(type);
  if (members.size() > 1) {
    // One member that isn't built in leaves the whole union undecided, since that member might
    // take the value.
    bool built_in = true;
    for (const std::u16string& member : members) built_in = built_in && BuiltInName(member);
    if (!built_in) return std::nullopt;
    std::vector<std::u16string> written;
    // The first member without a problem ends the check, and that includes a member that couldn't
    // be decided. When int and bool both refuse abc, the message says the value needs int or bool,
    // but got the string 'abc'.
    for (const std::u16string& member : members) {
      if (!LiteralProblemOf(value, member, scope, position)) return std::nullopt;
      written.emplace_back(Trimming::Trim(member));
    }
    const std::u16string got =
        value.IsText() ? u"the string '" + shown() + u"'" : u"the number " + shown();
    return u"This doesn't fit " + type + u": needs " + Syntax::TextBits::Join(written, u" or ") +
           u", but got " + got + u".";
  }
  if (type.find(u'[') != std::u16string::npos &&
      TypeText::IsList(TypeText::WithoutArguments(type))) {
    // Only text of two or more lines is called a mistake for a list type; a number or a single
    // line is let through.
    if (!value.IsText()) return std::nullopt;
    const std::optional<int32_t> lines = TextBlockLines(value.TextView());
    if (!lines) return std::nullopt;
    const std::u16string item = TypeText::ItemOf(type).value_or(u"items");
    return u"This text block is one piece of text (" + Utf8::Decode(std::to_string(*lines)) +
           u" lines), not a list of " + item + u". Read its rows into a list first.";
  }
  NativeTypePtr native;
  if (std::optional<std::u16string> name = BuiltInName(type, &native)) {
    if (native) return NativeProblem(value, type, *name, *native);
    if (*name == u"int"sv || *name == u"float"sv || *name == u"number"sv || *name == u"bool"sv) {
      // A failed conversion gives its own message as the problem. After a successful one, the
      // type's arguments are judged on the converted value and not on the literal as written.
      Core::Value converted;
      try {
        converted = Core::Values::ConvertTo(value, *name, u"This value");
      } catch (const Core::WendrilException& error) {
        return error.Message();
      }
      return TypeArgumentProblem(type, *name, converted);
    }
    // A number given to a string type is let through without looking at the type's arguments, as
    // are values for the other plain built-in types.
    if (*name == u"string"sv && value.IsText()) return TypeArgumentProblem(type, *name, value);
    return std::nullopt;
  }
  if (const Symbol* symbol = EnumSymbol(type, scope, position)) {
    const std::vector<std::u16string>& words = *symbol->EnumValues();
    // An enum without words has nothing to compare with, and a number isn't judged against words.
    if (!value.IsText() || words.empty()) return std::nullopt;
    // Blanks around the value and letter case don't matter, so " Red " fits the word red. The
    // message still shows the value as it was written.
    const std::u16string_view text = Trimming::Trim(value.TextView());
    for (const std::u16string& word : words) {
      if (TextCase::EqualsIgnoringCase(word, text)) return std::nullopt;
    }
    std::u16string problem = u"'" + shown() + u"' isn't " +
                             (symbol->Phrase() ? *symbol->Phrase() : Article(type)) + u".";
    if (std::optional<std::u16string> closest = Spelling::Closest(text, words)) {
      problem += u" Did you mean " + *closest + u"?";
    }
    return problem + u" Use one of: " + Syntax::TextBits::Join(words, u", ") + u".";
  }
  const MarkupElement* element = TypeElementNamed(type);
  if (!element) return std::nullopt;
  return DeclaredTypeProblem(value, shown(), type, *element);
}

// Judges a value by the native type's own conversion, then by the arguments written on the type.
// `type` is the full written text the arguments are read from, `name` the bare name the conversion
// goes by.
std::optional<std::u16string> Analyzer::NativeProblem(const Core::Value& value,
                                                      std::u16string_view type,
                                                      std::u16string_view name,
                                                      const NativeTypeInfo& native) {
  const bool password = name == u"password"sv;
  // Numbers are judged only for a password or for a native type whose raw text is a number; for
  // the others they are let through.
  if (!value.IsText() && !password && !(value.IsNumber() && native.RawText == u"number"sv)) {
    return std::nullopt;
  }
  Core::Value converted;
  std::optional<std::u16string> reason;
  if (Core::SemanticTypes::TryConvert(name, value, converted, reason)) {
    return TypeArgumentProblem(type, name, converted);
  }
  // The password itself isn't quoted in this message, unlike the value in the general message
  // below.
  if (password) {
    return u"This can't be a password: " + reason.value_or(u"a password is text, in quotes") + u".";
  }
  const std::u16string shown =
      value.IsText() ? std::u16string(value.TextView()) : NumberText(value.AsNumber());
  return u"'" + shown + u"' isn't " + Article(name) + u": " + reason.value_or(u"") + u".";
}

// Works in three stages. A rule that runs code anywhere in the chain ends the check; a type
// refined from a root has the value converted to that root and then put to its rules; with no
// root, the first pattern in the chain decides. A plain record is what remains, and a number can't
// be one.
std::optional<std::u16string> Analyzer::DeclaredTypeProblem(const Core::Value& value,
                                                            std::u16string_view shown,
                                                            std::u16string_view type,
                                                            const MarkupElement& element) {
  const std::u16string t(type);
  const std::u16string v(shown);
  const std::vector<const MarkupElement*> chain = RefinementChain(element);
  // A rule that runs code (a parse, a value) decides what the value becomes,
  // which can't be known here.
  for (const MarkupElement* link : chain) {
    if (link->GetAttribute(u"parse") || link->GetAttribute(u"value")) return std::nullopt;
    // The same two rules can be written as child elements, in any letter case, and stop the check
    // just as the attributes do.
    for (const MarkupElement* child : link->ChildElements()) {
      if (TextCase::EqualsIgnoringCase(child->Name, u"value") ||
          TextCase::EqualsIgnoringCase(child->Name, u"parse")) {
        return std::nullopt;
      }
    }
  }
  if (const std::optional<std::u16string> root = RefinedRoot(element)) {
    // Starts as the literal and is replaced by its converted form where the root asks for one, so
    // the refinement rules below judge the converted value. A root with no branch here passes the
    // literal on unchanged.
    Core::Value reached = value;
    if (NativeTypes::Get(*root)) {
      if (!value.IsText()) return std::nullopt;
      std::optional<std::u16string> reason;
      if (!Core::SemanticTypes::TryConvert(*root, value, reached, reason)) {
        return u"'" + v + u"' doesn't fit " + t + u": " + reason.value_or(u"") + u".";
      }
    } else if (*root == u"int"sv || *root == u"float"sv || *root == u"number"sv) {
      if (value.IsText()) {
        // Tested before the conversion, which would also refuse the block but couldn't tell the
        // writer that a list was probably meant. Three rows given to a type made from int are told
        // to be declared as a list of that type.
        if (const std::optional<int32_t> lines = TextBlockLines(value.TextView())) {
          return u"This text block has " + Utf8::Decode(std::to_string(*lines)) +
                 u" lines, so it isn't one " + t + u" (made from " + *root + u"). For a list of " +
                 t + u" values, declare it as " + t + u"[] and read the block's rows into it.";
        }
        if (!Core::Values::TryConvertTo(value, *root, reached)) {
          return u"'" + v + u"' isn't " + Article(*root) + u", so it doesn't fit " + t +
                 u", which is made from " + *root + u".";
        }
      } else if (!value.IsNumber()) {
        return std::nullopt;
      }
    } else if (*root == u"string"sv) {
      // A string root turns a number into its text first, so the rules are given text whichever
      // way the literal was written.
      if (value.IsNumber()) {
        reached = Core::Value::Text(Core::Values::ToStr(value));
      } else if (!value.IsText()) {
        return std::nullopt;
      }
    }
    return RefinementProblem(t, v, *root, StaticRefinementRules(element, reached));
  }
  // The first link with a pattern settles the matter: every path after it is found returns, and
  // patterns on later links aren't tried. A number, or a pattern that can't be parsed, leaves the
  // value undecided.
  for (const MarkupElement* link : chain) {
    const std::u16string_view* pattern = link->GetAttributeValue(u"pattern");
    if (!pattern) continue;
    if (!value.IsText()) return std::nullopt;
    Core::Ref<Core::RegexValue> regex;
    std::u16string problem;
    if (!Core::RegexValue::TryParse(Trimming::Trim(*pattern), regex, problem) || !regex) {
      return std::nullopt;
    }
    if (SafeMatch(*regex, value.TextView())) return std::nullopt;
    return u"'" + v + u"' doesn't fit " + t + u": it must match " +
           std::u16string(Trimming::Trim(*pattern)) + u".";
  }
  // Text is let through here; only a number against a `type` element is certain enough to report.
  if (!value.IsNumber() || element.Name != u"type"sv) return std::nullopt;
  // A base the checker can't find (a package's or project's type) may read numbers.
  for (const std::u16string& base : WithNames(element)) {
    if (!TypeElementNamed(TypeInference::WithoutTypeArguments(base))) return std::nullopt;
  }
  return v + u" isn't " + Article(t) + u": " + Article(t) +
         u" is a record, made from its fields (" + t + u"(...) or { ... }).";
}

// Turns a problem into the WD5012 error. `raw` says the text was written without quotes, and
// `context` is a sentence added after the problem, such as which field has which type.
void Analyzer::CheckLiteralFits(const LiteralValue& value, std::u16string_view type_text,
                                TextSpan span, Analysis::Scope& scope, int32_t position, bool raw,
                                std::optional<std::u16string_view> context) {
  // Where the script catches the failure, the run decides.
  if (FaultsHandled()) return;
  std::optional<std::u16string> problem = LiteralProblem(value, type_text, scope, position);
  if (!problem) return;
  if (context) *problem += u" " + std::u16string(*context);
  // The hint is added only to a value that already has a problem; unquoted text holding {$ that
  // fits its type is reported nowhere here.
  if (raw && value.Text && value.Text->find(u"{$") != std::u16string::npos) {
    *problem +=
        u" Unquoted text keeps {$...} literally. Use double quotes to interpolate a variable.";
  }
  Report(span, DiagnosticSeverity::Error, u"WD5012", Wording(*problem));
}

// Judges one literal; lists and maps are left to CheckTypedContainer, and callers run both on the
// same node. Any other expression passes, because its value isn't known before the run.
void Analyzer::CheckTypedLiteral(ExprPtr node, std::u16string_view type_text,
                                 const ExpressionRegion& region, Analysis::Scope& scope,
                                 int32_t position, std::optional<std::u16string_view> context) {
  if (!node || ClaimDot(node, type_text, region, &scope, position)) return;
  // A template literal is excluded because its text is only complete at run time.
  if (const auto* literal = node->As<LiteralNode>(); literal && !literal->Template) {
    // What is left after these tests is text. True, false, null and a block with a tag are
    // accepted without a check.
    if (literal->Kind != LiteralKind::Number && literal->Kind != LiteralKind::Bool &&
        literal->Kind != LiteralKind::Null && !literal->BlockTag) {
      CheckLiteralFits({std::u16string(literal->Text), 0}, type_text, region.ToSource(node->Span),
                       scope, position, false, context);
    } else if (literal->Kind == LiteralKind::Number) {
      if (std::optional<double> number = NumberOf(literal->Text)) {
        CheckLiteralFits({std::nullopt, *number}, type_text, region.ToSource(node->Span), scope,
                         position, false, std::nullopt);
      }
    }
    return;
  }
  // A negative number isn't a literal of its own: -5 arrives as a minus over the literal 5. The
  // value is negated before it is judged, and the span covers the sign as well.
  const auto* unary = node->As<UnaryNode>();
  const auto* operand = unary && unary->Operator == u"-"sv && unary->Operand
                            ? unary->Operand->As<LiteralNode>()
                            : nullptr;
  if (operand && operand->Kind == LiteralKind::Number) {
    if (std::optional<double> number = NumberOf(operand->Text)) {
      CheckLiteralFits({std::nullopt, -*number}, type_text, region.ToSource(node->Span), scope,
                       position, false, context);
    }
  }
}

// Goes down through nested lists and maps, handing each entry to CheckTypedLiteral and then to
// itself. One of the two ignores the entry, so a list inside a list is followed down to its
// numbers and strings.
void Analyzer::CheckTypedContainer(ExprPtr node, std::u16string_view type_text,
                                   const ExpressionRegion& region, Analysis::Scope& scope,
                                   int32_t position) {
  // Only a list or a map literal holds values to judge.
  if (!node || !(node->Is<ListNode>() || node->Is<MapNode>())) return;
  const std::u16string type = TypeText::WithoutOptional(Trimming::Trim(type_text));
  if (const auto* list = node->As<ListNode>()) {
    if (!TypeText::IsList(TypeText::WithoutArguments(type))) return;
    const std::optional<std::u16string> item = TypeText::ItemOf(type);
    if (!item) return;
    for (ExprPtr entry : list->Items) {
      CheckTypedLiteral(entry, *item, region, scope, position, std::nullopt);
      CheckTypedContainer(entry, *item, region, scope, position);
    }
    return;
  }
  const auto* map = node->As<MapNode>();
  if (!map || TypeText::IsList(type)) return;
  const std::u16string bare = TypeText::WithoutArguments(type);
  const Symbol* symbol = scope.Innermost(position)->Lookup(bare, position, false);
  // Falls back to the root scope only when the inner lookup finds no symbol, the same order
  // EnumSymbol uses.
  if (!symbol && analysis_->RootScope) symbol = analysis_->RootScope->Lookup(bare, position, false);
  const TypeShape* record = symbol && symbol->Shape ? symbol->Shape->Instance : nullptr;
  // Keys are judged only against a record that is known, has fields and has no Base; otherwise the
  // map is let through.
  if (!record || record->Fields.empty() || record->Base) return;
  // The run drops a key the record doesn't have unless the type says extra: error.
  const MarkupElement* element = TypeElementNamed(bare);
  const std::u16string_view* extra = element ? element->GetAttributeValue(u"extra") : nullptr;
  const DiagnosticSeverity severity = extra && Trimming::Trim(*extra) == u"error"sv
                                          ? DiagnosticSeverity::Error
                                          : DiagnosticSeverity::Warning;
  for (MapEntryPtr entry : map->Entries) {
    // An entry without a written key has no name to look up and no place in the source to point
    // at.
    if (entry->KeySpan.Length <= 0 || entry->Key.empty()) continue;
    const std::u16string key(entry->Key);
    if (const FieldInfo* field = record->Fields.Find(key)) {
      // A field with no written type is still a known field, so its key isn't reported, but its
      // value has nothing to be judged by.
      if (!field->WrittenType) continue;
      // For a field age of type int in User this gives "User.age is int.", which follows the
      // problem in the message.
      const std::u16string context = bare + u"." + key + u" is " + *field->WrittenType + u".";
      CheckTypedLiteral(entry->Value, *field->WrittenType, region, scope, position, context);
      CheckTypedContainer(entry->Value, *field->WrittenType, region, scope, position);
      continue;
    }
    // An unknown key is reported only for a closed record, and not where the script handles the
    // failure itself.
    if (record->Closed && !FaultsHandled()) {
      ReportNoField(*record, key, region.ToSource(entry->KeySpan), severity, u"WD5010");
    }
  }
}

// Tells how a type reads text written without quotes; nullopt means it doesn't take such text.
// Built-in types are asked first, then the symbol in scope, the declared enums and finally the
// type's markup element.
std::optional<std::u16string> Analyzer::RawTextKindOf(std::u16string_view type_text,
                                                      const Analysis::Scope& scope,
                                                      int32_t position) {
  // The key is the type text exactly as given, with its optional mark and arguments. A stored
  // nullopt is an answer too. Only built-in types are stored, because the others depend on scope
  // and position.
  if (auto known = built_in_raw_kinds_.find(std::u16string(type_text));
      known != built_in_raw_kinds_.end()) {
    return known->second;
  }
  std::u16string type = TypeText::WithoutOptional(Trimming::Trim(type_text));
  if (type.empty()) return std::nullopt;
  // Noted before the arguments are cut off, because they change the answer for string: with
  // arguments it reads a word, without them it has no raw kind.
  const bool arguments = type.find(u'(') != std::u16string::npos;
  type = TypeText::WithoutArguments(type);
  if (TypeText::IsList(type)) return std::nullopt;
  NativeTypePtr native;
  if (std::optional<std::u16string> name = BuiltInName(type, &native)) {
    std::optional<std::u16string> kind;
    if (native) {
      if (*name != u"port"sv) kind = native->RawText;
    } else if (*name == u"string"sv && arguments) {
      kind = u"word";
    }
    built_in_raw_kinds_.emplace(std::u16string(type_text), kind);
    return kind;
  }
  const Symbol* symbol = scope.Innermost(position)->Lookup(type, position, false);
  if (!symbol && analysis_->RootScope) symbol = analysis_->RootScope->Lookup(type, position, false);
  if (symbol && symbol->RawTextKind()) return symbol->RawTextKind();
  if (symbol && symbol->EnumValues()) return u"word";
  for (const std::u16string& declared : DeclaredEnums()) {
    if (declared == type) return u"word";
  }
  const MarkupElement* element = TypeElementNamed(type);
  if (!element) return std::nullopt;
  // A refined type goes by its root: a handle stays a handle, other text roots read a word, and a
  // root such as int has no raw kind.
  if (const std::optional<std::u16string> root = RefinedRoot(*element)) {
    if (*root == u"handle"sv) return u"handle";
    if (IsTextRoot(*root)) return u"word";
    return std::nullopt;
  }
  // With no root, a pattern or a parse rule anywhere in the chain shows that the type starts from
  // text.
  for (const MarkupElement* link : RefinementChain(*element)) {
    if (link->GetAttribute(u"pattern") || link->GetAttribute(u"parse")) return u"word";
  }
  return std::nullopt;
}

// Leaves out port, as RawTextKindOf does for the type itself, so a type refined from port has no
// raw kind either.
bool Analyzer::IsTextRoot(std::u16string_view type_name) {
  return type_name == u"string"sv || (type_name != u"port"sv && NativeTypes::Get(type_name));
}

// Unquoted text often parses as an expression by accident: foo-bar reads as a subtraction and
// foo.bar as a member access. This tells whether a parsed tree has such a shape, following it down
// through nested parts.
bool Analyzer::IsRawWordNode(const ExprNode* node) {
  if (!node) return false;
  auto number = [](const ExprNode* part) {
    const auto* literal = part ? part->As<LiteralNode>() : nullptr;
    return literal && literal->Kind == LiteralKind::Number;
  };
  if (node->Is<IdentifierNode>()) return true;
  if (const auto* member = node->As<MemberNode>()) {
    // A null-safe access is an operator someone wrote on purpose, so it is never taken for a word.
    return !member->NullSafe && member->Target &&
           (number(member->Target) || IsRawWordNode(member->Target));
  }
  const auto* binary = node->As<BinaryNode>();
  if (!binary || !binary->Left || !binary->Right) return false;
  const bool left_number = number(binary->Left);
  const bool right_number = number(binary->Right);
  if (binary->Operator == u"."sv) {
    return (left_number || IsRawWordNode(binary->Left)) &&
           (right_number || IsRawWordNode(binary->Right));
  }
  if (binary->Operator != u"-"sv && binary->Operator != u"+"sv && binary->Operator != u"/"sv) {
    return false;
  }
  // At least one side must be a word: foo-2, 2-foo and foo-bar count, while 1-2 has numbers on
  // both sides and stays arithmetic.
  const bool left_word = !left_number && IsRawWordNode(binary->Left);
  const bool right_word = !right_number && IsRawWordNode(binary->Right);
  return (left_word && (right_number || right_word)) || (left_number && right_word);
}

// Keeps an access such as Color.red an expression when Color is a declared enum or type, though
// its shape is that of a raw word. Only a name directly before the last point is looked up, so a
// longer chain doesn't qualify.
bool Analyzer::NamesDeclaredMember(const ParseResult& parse, Analysis::Scope& scope,
                                   int32_t position) {
  if (!parse.Errors.empty()) return false;
  const auto* member = parse.Root() ? parse.Root()->As<MemberNode>() : nullptr;
  if (!member || member->NullSafe) return false;
  const auto* target = member->Target ? member->Target->As<IdentifierNode>() : nullptr;
  if (!target) return false;
  const std::u16string name(target->Name);
  return EnumSymbol(name, scope, position) || TypeElementNamed(name);
}

// True means the value was taken as raw text, whole or as list items, and has been judged as such.
// False means it was judged as an expression or not at all.
bool Analyzer::CheckTypedValue(const ExpressionRegion& region, std::u16string_view type_text,
                               Analysis::Scope& scope, int32_t position) {
  if (!reports_ || InsideTry(region.Element)) return false;
  const std::u16string type = TypeText::WithoutOptional(Trimming::Trim(type_text));
  const std::u16string_view text = Trimming::Trim(region.Source.Value());
  if (type.empty() || text.empty()) return false;
  const std::optional<std::u16string> kind = RawTextKindOf(type, scope, position);
  // Given the type text with its optional mark still on, because CheckRawListItems turns down an
  // optional list and couldn't tell once the mark is gone.
  if (!kind && CheckRawListItems(region, type_text, scope, position)) return true;
  ExprPtr root = region.Parse->Root();
  const bool failed = !region.Parse->Errors.empty() || !root;
  // Raw reading needs a type that takes it, and source that either doesn't parse or only looks
  // like a word. The whole trimmed source is then the value, so foo-bar is judged as that text and
  // not as a subtraction.
  if (kind && (failed || IsRawWordNode(root)) &&
      !NamesDeclaredMember(region.Parse, scope, position)) {
    CheckLiteralFits({std::u16string(text), 0}, type, TrimmedSpan(region.Source), scope, position,
                     true, std::nullopt);
    return true;
  }
  if (!failed) {
    CheckTypedLiteral(root, type, region, scope, position, std::nullopt);
    CheckTypedContainer(root, type, region, scope, position);
  }
  return false;
}

// True means the text is a literal this method has dealt with, even when nothing was reported;
// false means it has some other form and hasn't been judged.
bool Analyzer::CheckPlainLiteral(std::u16string_view text, std::u16string_view type_text,
                                 TextSpan span, const MarkupElement& element,
                                 Analysis::Scope& scope, int32_t position) {
  // True, false and null are literals no written type is judged against.
  if (text == u"true"sv || text == u"false"sv || text == u"null"sv) return true;
  // Digits with at most one point between digits: the lexer's whole number token.
  const std::size_t point = text.find(u'.');
  // An empty part fails, so 12 and 1.5 pass while .5 and 1. don't. In 1.2.3 the part after the
  // first point still holds a point and fails too; a sign also gives false.
  auto digits = [](std::u16string_view part) {
    return !part.empty() &&
           std::all_of(part.begin(), part.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
  };
  if (!digits(text.substr(0, point)) ||
      (point != std::u16string_view::npos && !digits(text.substr(point + 1)))) {
    return false;
  }
  // The answer stays true when reports are off or the element is inside a try, because the text is
  // a plain literal all the same.
  if (!reports_ || InsideTry(&element)) return true;
  const std::u16string type = TypeText::WithoutOptional(Trimming::Trim(type_text));
  if (type.empty() || NumberFitsAsIs(type)) return true;
  if (std::optional<double> number = NumberOf(text)) {
    CheckLiteralFits({std::nullopt, *number}, type, span, scope, position, false, std::nullopt);
  }
  return true;
}

// Judges the unquoted words in a list literal by the item type. The result tells CheckTypedValue
// whether there was at least one such word, in which case it stops there.
bool Analyzer::CheckRawListItems(const ExpressionRegion& region, std::u16string_view type_text,
                                 Analysis::Scope& scope, int32_t position) {
  const std::u16string_view type = Trimming::Trim(type_text);
  if (type.empty() || type.back() == u'?' || !TypeText::IsList(type)) return false;
  const std::optional<std::u16string> item = TypeText::ItemOf(type);
  // Items that are lists themselves, or whose type takes no unquoted text, are left to the checks
  // for ordinary expressions.
  if (!item || item->empty() || TypeText::IsList(*item) || !RawTextKindOf(*item, scope, position)) {
    return false;
  }
  // The items the run takes as written: the words of a list literal, where the type reads text.
  if (!Core::Lowering::ReadsText(type) || !region.Parse->Errors.empty()) return false;
  const auto* list = region.Parse->Root() ? region.Parse->Root()->As<ListNode>() : nullptr;
  if (!list) return false;
  bool raw = false;
  for (const auto& node : list->Items) {
    if (!node || !Core::Lowering::IsRawWord(node, true)) continue;
    raw = true;
    const TextSpan span = region.ToSource(node->Span);
    // The word is cut from the source by the node's span, because the parsed node may be a
    // subtraction or a member access that no longer holds the text as one piece.
    const std::u16string written(region.Source.Value().substr(
        static_cast<std::size_t>(node->Span.Start), static_cast<std::size_t>(node->Span.Length)));
    CheckLiteralFits({written, 0}, *item, span, scope, position, true, std::nullopt);
  }
  return raw;
}

}  // namespace Wendril::Language
