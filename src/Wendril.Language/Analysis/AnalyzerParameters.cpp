// Parameters without a written type: the type their calls suggest, as a hint
// the editor can write in.
#include <algorithm>
#include <array>
#include <initializer_list>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Markup/MarkupNode.h"
#include "Wendril.Syntax/Metadata/WType.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using Syntax::DiagnosticSeverity;
using Syntax::MarkupElement;
using Syntax::QuickFix;

namespace {

bool InsideElement(const MarkupElement& element, std::u16string_view name) {
  for (const MarkupElement* at = element.Parent; at; at = at->Parent) {
    if (at->Name == name) return true;
  }
  return false;
}

std::u16string_view ArticleFor(std::u16string_view type) {
  const char16_t first = type.empty() ? u' ' : type.front();
  const char16_t lower = first >= u'A' && first <= u'Z' ? first - u'A' + u'a' : first;
  const bool vowel = lower == u'a' || lower == u'e' || lower == u'i' || lower == u'o';
  return vowel ? u"an " : u"a ";
}

// One text from its pieces in one allocation: a warning is written for
// every untyped parameter of a file.
std::u16string Joined(std::initializer_list<std::u16string_view> pieces) {
  std::size_t size = 0;
  for (std::u16string_view piece : pieces) size += piece.size();
  // Most texts fit a buffer on the stack, copied into place at once: an append per piece
  // would test the string's room each time.
  std::array<char16_t, 256> buffer;
  if (size > buffer.size()) {
    std::u16string out;
    out.reserve(size);
    for (std::u16string_view piece : pieces) out += piece;
    return out;
  }
  char16_t* at = buffer.data();
  for (std::u16string_view piece : pieces) at = std::copy(piece.begin(), piece.end(), at);
  return std::u16string(buffer.data(), size);
}

}  // namespace

std::optional<std::u16string> Analyzer::WrittenType(const TypeShape* shape) {
  if (!shape) return std::nullopt;
  if (shape->Name) {
    if (shape->Type() == u"type"sv || shape->Type() == u"query"sv) return std::nullopt;
    return *shape->Name;
  }
  if (shape->Type() == u"list"sv) {
    std::optional<std::u16string> item = WrittenType(shape->Element());
    if (item && !item->ends_with(u"[]")) return *item + u"[]";
    return u"list";
  }
  if (shape->Type() != u"any"sv && Syntax::WType::IsBuiltInName(shape->Type()))
    return shape->Type();
  return std::nullopt;
}

void Analyzer::CheckParameterTypes(const MarkupElement& element,
                                   const std::vector<FunctionParameter>& parameters,
                                   std::span<const Symbol* const> symbols) {
  if (!reports_) return;
  if (html_mode_ || kind_ != 0 || InsideElement(element, u"job"sv)) return;
  const bool in_model = InsideElement(element, u"model"sv);
  for (size_t i = 0; i < parameters.size() && i < symbols.size(); ++i) {
    const FunctionParameter& parameter = parameters[i];
    if (parameter.Type || parameter.Default || parameter.Span.Length <= 0) continue;
    if (i == 0 && in_model && parameter.Name == u"query"sv) continue;
    const std::u16string& name = parameter.Name;
    const Symbol* symbol = symbols[i];
    std::optional<std::u16string> type;
    if (symbol && symbol->ShapeFromCalls) type = WrittenType(symbol->Shape);
    if (!type) {
      ReportPlain(parameter.Span, DiagnosticSeverity::Warning, u"WD6007",
                  Joined({u"Give ", name, u" a type, such as ", name, u": string or ", name,
                          u": map, so callers and the editor know what it takes."}));
      continue;
    }
    // What every call passes: "a list", "a function", or the type with its article.
    const bool list = type->ends_with(u"[]"sv);
    const bool function = !list && *type == u"fn"sv;
    const std::u16string_view what = list       ? u"a list"
                                     : function ? u"a function"
                                                : ArticleFor(*type);
    const std::u16string_view what_type = list || function ? u"" : std::u16string_view(*type);
    const Syntax::TextSpan end{parameter.Span.Start + parameter.Span.Length, 0};
    ReportPlain(parameter.Span, DiagnosticSeverity::Warning, u"WD6007",
                Joined({u"Give ", name, u" a type: every call passes ", what, what_type,
                        u", so write ", name, u": ", *type, u"."}),
                QuickFix(Joined({u"Write ", name, u": ", *type}),
                         Syntax::TextChange{end, Joined({u": ", *type})}));
  }
}

}  // namespace Wendril::Language
