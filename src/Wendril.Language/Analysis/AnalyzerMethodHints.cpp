// What a method check says when the method exists but not for this value:
// which kind it works on, how to reach it (through the value's text or its
// source), a near name of this kind, and the rewrite of a retired call.
#include <string>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Metadata/CallableInfo.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

// Types that are not text themselves but for which ToStringHint can still suggest a way through
// their text.
bool Analyzer::HasTextForm(std::u16string_view type) {
  return type == u"number" || type == u"bool" || type == u"date" || type == u"file";
}

bool Analyzer::IsSemanticText(std::u16string_view type) { return WType::IsNativeText(type); }

// For these types the hint goes through `.text` instead of `->to_string()`, and
// ReportOtherReceiver reports an error where an undeclared text value gets a warning.
bool Analyzer::IsFenceType(std::u16string_view type) {
  return type == u"markdown" || type == u"latex" || type == u"formatted_file";
}

// Only the last pair of brackets is taken off: `number` gives `numbers`, `string[]` gives `lists
// of string values`, and `string[][]` gives `lists of string[] values`.
std::u16string Analyzer::Plural(std::u16string_view type) {
  if (type.ends_with(u"[]")) {
    return u"lists of " + std::u16string(type.substr(0, type.size() - 2)) + u" values";
  }
  return std::u16string(type) + u"s";
}

// The result starts with a space so that it can be appended to a finished sentence, and is empty
// when there is no way through text. Only string methods qualify, because text is what the
// suggested step hands on.
std::u16string Analyzer::ToStringHint(const CallableInfo& method, std::u16string_view type,
                                      std::u16string_view prefix, std::u16string_view name) {
  if (method.ReceiverType != u"string") return u"";
  const std::u16string call = std::u16string(prefix) + std::u16string(name) + u"()";
  if (IsFenceType(type)) return u" Use .text" + call + u" to work on its source text.";
  if (!IsSemanticText(type) && !HasTextForm(type)) return u"";
  if (!IsSemanticText(type) && TextCase::EqualsIgnoringCase(name, u"json")) {
    return u" To write it as JSON text, use ->convert(to: json).";
  }
  return u" Use ->to_string()" + call + u" to work on its text.";
}

// Replaces the name together with the opening parenthesis and the blanks after it, so the
// replacement must bring its own parenthesis and leave out the closing one. With `convert(to:`,
// `old( 5)` becomes `convert(to: 5)`; with `convert(to: json`, `old()` becomes `convert(to: json)`
// and `old(5)` becomes `convert(to: json, 5)`.
std::optional<QuickFix> Analyzer::RetiredCallFix(TextSpan name_span,
                                                 std::u16string_view replacement) const {
  const std::u16string& text = source_->Text();
  const auto size = static_cast<int32_t>(text.size());
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  int32_t at = name_span.End();
  while (at < size && (text[at] == u' ' || text[at] == u'\t')) ++at;
  // Only spaces and tabs may stand between the name and its parenthesis. Without a parenthesis
  // there is no call to rewrite, so no fix is given.
  if (at >= size || text[at] != u'(') return std::nullopt;
  ++at;
  while (at < size && blank(text[at])) ++at;
  const bool empty = at < size && text[at] == u')';
  const bool named = replacement.ends_with(u':');
  const std::u16string glue = empty ? u"" : named ? u" " : u", ";
  const std::u16string shown = empty ? u")" : named ? u" ...)" : u", ...)";
  return QuickFix::Replace(u"Change to ->" + std::u16string(replacement) + shown,
                           TextSpan::FromBounds(name_span.Start, at),
                           std::u16string(replacement) + glue);
}

// The candidates list must not be empty, since its first entry supplies the kind named in the
// message. The cases run from the surest to the least specific: a declared type, an open or text
// kind, a near name of the same kind, and last the plain statement of what the method works on.
void Analyzer::ReportOtherReceiver(std::u16string_view name, TextSpan name_span,
                                   const TypeShape& receiver, std::u16string_view type,
                                   std::u16string_view prefix,
                                   const std::vector<const CallableInfo*>& candidates) {
  const CallableInfo& first = *candidates.front();
  const std::u16string label = std::u16string(prefix) + std::u16string(name) + u"()";
  const std::u16string hint = ToStringHint(first, type, prefix, name);
  const std::u16string works = label + u" works on " + Plural(first.ReceiverType) + u", but ";
  if (receiver.Declared) {
    Report(name_span, DiagnosticSeverity::Error, u"WD5005",
           Wording::Prose(works + u"this value is declared as " + Article(type) + u"." + hint));
    return;
  }
  const std::u16string& kind = receiver.Type();
  // Without a declaration these kinds are a weaker ground for a report, so they lead to a warning,
  // except for the fence types.
  const bool open_kind = kind == u"string" || kind == u"number" || kind == u"any" ||
                         kind == u"map" || kind == u"record";
  if (open_kind || IsSemanticText(kind) || IsFenceType(type)) {
    Report(name_span, IsFenceType(type) ? DiagnosticSeverity::Error : DiagnosticSeverity::Warning,
           u"WD5005", Wording::Prose(works + u"this value is " + Article(type) + u"." + hint));
    return;
  }
  // A near name of this kind (`format` for `format_date`) before the other kinds' method.
  const std::u16string stem = std::u16string(name) + u"_";
  const ReceiverFacts facts = receiver.Facts();
  std::optional<std::u16string> other;
  for (const CallableInfo* method : catalog_.MethodsFor(kind, &facts)) {
    if (method->Name.starts_with(stem)) {
      other = method->Name;
      break;
    }
  }
  // The receiver's own methods are searched only when the catalog gave no near name; the first
  // match wins in both.
  for (const auto& entry : receiver.Methods) {
    if (other) break;
    if (entry.Name.starts_with(stem)) other = entry.Name;
  }
  if (other) {
    // The article opens the sentence here, so its first letter is made a capital.
    std::u16string article = Article(type);
    article[0] = TextCase::ToUpperInvariant(std::u16string_view(article).substr(0, 1))[0];
    Report(name_span, DiagnosticSeverity::Error, u"WD5003",
           Wording::Prose(article + u" has no " + label + u". Did you mean " +
                          std::u16string(prefix) + *other + u"()?"),
           {QuickFix::Replace(u"Change to " + *other, name_span, *other)});
    return;
  }
  Report(name_span, DiagnosticSeverity::Error, u"WD5005",
         Wording::Prose(works + u"this value is " + Article(type) + u"." + hint));
}

}  // namespace Wendril::Language
