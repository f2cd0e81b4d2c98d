// Literal values that meet a written type (a typed `let` or `set`): whether
// the value fits, decided without running anything, with a message that
// says why not. Built-in types are judged by the run's own conversions,
// unions of built-in types member by member, enums by their words; whatever
// can't be decided here is let through.
#include <charconv>
#include <string>

#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/TypeText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

std::u16string NumberText(double number) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
  if (error != std::errc()) return u"";
  return Utf8::Decode(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

// A number literal's value: digits with `_` or `,` between groups, a sign,
// a point and an exponent.
std::optional<double> NumberOf(std::u16string_view text) {
  std::string narrow;
  for (char16_t c : Trimming::Trim(text)) {
    if (c == u'_' || c == u',') continue;
    if (c > 0x7f) return std::nullopt;
    narrow.push_back(static_cast<char>(c));
  }
  if (!narrow.empty() && narrow.front() == '+') narrow.erase(0, 1);
  double value = 0;
  const char* end = narrow.data() + narrow.size();
  auto [at, error] = std::from_chars(narrow.data(), end, value);
  if (narrow.empty() || error != std::errc() || at != end) return std::nullopt;
  return value;
}

std::u16string Joined(const std::vector<std::u16string>& items, std::u16string_view separator) {
  std::u16string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += separator;
    out += items[i];
  }
  return out;
}

// The name of a built-in type as the run reads it: lower-cased unless a
// native type is written so.
std::optional<std::u16string> BuiltInName(std::u16string_view written) {
  const std::u16string bare = TypeInference::WithoutTypeArguments(Trimming::Trim(written));
  if (!WType::IsBuiltInName(bare)) return std::nullopt;
  if (NativeTypes::Get(bare)) return bare;
  return TextCase::ToLowerInvariant(bare);
}

}  // namespace

std::optional<int32_t> Analyzer::TextBlockLines(std::u16string_view text) {
  text = Trimming::Trim(text);
  if (text.empty()) return std::nullopt;
  int32_t lines = 1;
  for (char16_t c : text) lines += c == u'\n' ? 1 : 0;
  if (lines < 2) return std::nullopt;
  return lines;
}

const Symbol* Analyzer::EnumSymbol(std::u16string_view name, Analysis::Scope& scope,
                                   int32_t position) {
  const Symbol* symbol = scope.Innermost(position)->Lookup(name, position, false);
  if (!symbol && analysis_->RootScope) {
    symbol = analysis_->RootScope->Lookup(name, position, false);
  }
  return symbol && symbol->EnumValues ? symbol : nullptr;
}

std::optional<std::u16string> Analyzer::LiteralProblem(const LiteralValue& value,
                                                       std::u16string_view type_text,
                                                       Analysis::Scope& scope, int32_t position) {
  const std::u16string type = TypeText::WithoutOptional(Trimming::Trim(type_text));
  if (type.empty()) return std::nullopt;
  const std::u16string shown_value = value.Text ? *value.Text : NumberText(value.Number);
  // A union of built-in types: fits when one member takes it.
  const std::vector<std::u16string> members = TypeText::Members(type);
  if (members.size() > 1) {
    bool built_in = true;
    for (const std::u16string& member : members) built_in = built_in && BuiltInName(member);
    if (!built_in) return std::nullopt;
    std::vector<std::u16string> written;
    for (const std::u16string& member : members) {
      if (!LiteralProblem(value, member, scope, position)) return std::nullopt;
      written.emplace_back(Trimming::Trim(member));
    }
    const std::u16string got =
        value.Text ? u"the string '" + *value.Text + u"'" : u"the number " + shown_value;
    return u"This doesn't fit " + type + u": needs " + Joined(written, u" or ") + u", but got " +
           got + u".";
  }
  if (TypeText::IsList(TypeText::WithoutArguments(type))) {
    if (!value.Text) return std::nullopt;
    const std::optional<int32_t> lines = TextBlockLines(*value.Text);
    if (!lines) return std::nullopt;
    const std::u16string item = TypeText::ItemOf(type).value_or(u"items");
    return u"This text block is one piece of text (" + Utf8::Decode(std::to_string(*lines)) +
           u" lines), not a list of " + item + u". Read its rows into a list first.";
  }
  if (std::optional<std::u16string> name = BuiltInName(type)) {
    // Type options need their rules judged, and native types their own
    // readers: neither is decided here.
    if (type.find(u'(') != std::u16string::npos || NativeTypes::Get(*name)) return std::nullopt;
    if (*name != u"int" && *name != u"float" && *name != u"number" && *name != u"bool") {
      return std::nullopt;
    }
    const Core::Value given =
        value.Text ? Core::Value::Text(*value.Text) : Core::Value::Number(value.Number);
    try {
      Core::Values::ConvertTo(given, *name, u"This value");
    } catch (const Core::WendrilException& error) {
      return error.Message();
    }
    return std::nullopt;
  }
  if (const Symbol* symbol = EnumSymbol(type, scope, position)) {
    const std::vector<std::u16string>& words = *symbol->EnumValues;
    if (!value.Text || words.empty()) return std::nullopt;
    const std::u16string_view text = Trimming::Trim(*value.Text);
    for (const std::u16string& word : words) {
      if (TextCase::EqualsIgnoringCase(word, text)) return std::nullopt;
    }
    std::u16string problem = u"'" + *value.Text + u"' isn't " +
                             (symbol->Phrase ? *symbol->Phrase : Article(type)) + u".";
    if (std::optional<std::u16string> closest = Spelling::Closest(text, words)) {
      problem += u" Did you mean " + *closest + u"?";
    }
    return problem + u" Use one of: " + Joined(words, u", ") + u".";
  }
  return std::nullopt;
}

void Analyzer::CheckLiteralFits(const LiteralValue& value, std::u16string_view type_text,
                                TextSpan span, Analysis::Scope& scope, int32_t position, bool raw,
                                std::optional<std::u16string_view> context) {
  std::optional<std::u16string> problem = LiteralProblem(value, type_text, scope, position);
  if (!problem) return;
  if (context) *problem += u" " + std::u16string(*context);
  if (raw && value.Text && value.Text->find(u"{$") != std::u16string::npos) {
    *problem +=
        u" Unquoted text keeps {$...} literally. Use double quotes to interpolate a variable.";
  }
  Report(span, DiagnosticSeverity::Error, u"WD5012", Wording(*problem));
}

void Analyzer::CheckTypedLiteral(ExprPtr node, std::u16string_view type_text,
                                 const ExpressionRegion& region, Analysis::Scope& scope,
                                 int32_t position) {
  if (!node) return;
  if (const auto* literal = node->As<LiteralNode>(); literal && !literal->Template) {
    if (literal->Kind == LiteralKind::String && !literal->BlockTag) {
      CheckLiteralFits({std::u16string(literal->Text), 0}, type_text, region.ToSource(node->Span),
                       scope, position, false, std::nullopt);
    } else if (literal->Kind == LiteralKind::Number) {
      if (std::optional<double> number = NumberOf(literal->Text)) {
        CheckLiteralFits({std::nullopt, *number}, type_text, region.ToSource(node->Span), scope,
                         position, false, std::nullopt);
      }
    }
    return;
  }
  const auto* unary = node->As<UnaryNode>();
  const auto* operand = unary && unary->Operator == u"-" && unary->Operand
                            ? unary->Operand->As<LiteralNode>()
                            : nullptr;
  if (operand && operand->Kind == LiteralKind::Number) {
    if (std::optional<double> number = NumberOf(operand->Text)) {
      CheckLiteralFits({std::nullopt, -*number}, type_text, region.ToSource(node->Span), scope,
                       position, false, std::nullopt);
    }
  }
}

bool Analyzer::CheckTypedValue(const ExpressionRegion& region, std::u16string_view type_text,
                               Analysis::Scope& scope, int32_t position) {
  if (!reports_ || InsideTry(region.Element)) return false;
  const std::u16string type = TypeText::WithoutOptional(Trimming::Trim(type_text));
  const std::u16string_view text = Trimming::Trim(region.Source.Value());
  if (type.empty() || text.empty()) return false;
  const bool words = EnumSymbol(type, scope, position) != nullptr;
  ExprPtr root = region.Parse.Nodes.empty() ? nullptr : region.Parse.Nodes.front();
  const bool failed = !region.Parse.Errors.empty() || !root;
  if (words && (failed || root->Is<IdentifierNode>())) {
    CheckLiteralFits({std::u16string(text), 0}, type, TrimmedSpan(region.Source), scope, position,
                     true, std::nullopt);
    return true;
  }
  if (!failed) CheckTypedLiteral(root, type, region, scope, position);
  return false;
}

}  // namespace Wendril::Language
