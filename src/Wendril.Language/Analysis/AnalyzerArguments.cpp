// How a value is written rather than what it means: an argument's form as the
// code parser found it, lengths of time without their unit, retired spellings
// of arguments, and double quotes around text with nothing filled in.
#include <algorithm>
#include <array>
#include <cstdint>
#include <regex>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Grammar/Lexer.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupNode.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Metadata/OldSpellings.h"
#include "Wendril.Syntax/Text/Quotes.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using Syntax::DiagnosticSeverity;
using Syntax::MarkupAttribute;
using Syntax::MarkupElement;
using Syntax::QuickFix;
using Syntax::TextSpan;
using Syntax::Wording;

namespace {

// The text inside one pair of quotes that spans it whole, or none.
std::optional<std::u16string_view> Unquoted(std::u16string_view text) {
  if (text.size() < 2 || (text.front() != u'"' && text.front() != u'\'')) return std::nullopt;
  if (Syntax::Quotes::Close(text, 0) != static_cast<int32_t>(text.size()) - 1) return std::nullopt;
  return text.substr(1, text.size() - 2);
}

std::u16string_view QuotesOff(std::u16string_view text) {
  std::optional<std::u16string_view> inner = Unquoted(text);
  return inner ? *inner : text;
}

bool IsDurationType(const Syntax::AttributeInfo* info) {
  return info && info->Type && *info->Type == u"duration"sv;
}

}  // namespace

bool Analyzer::IsCodeFile() const {
  return analysis_->Markup->Syntax == Syntax::SourceSyntax::Code;
}

std::optional<std::u16string> Analyzer::DurationAsWritten(std::u16string_view text) {
  text = Syntax::Trimming::Trim(text);
  if (text.empty()) return std::nullopt;
  const auto length = static_cast<int32_t>(text.size());
  if (Syntax::Lexer::DurationEnd(text, 0, length) == length) return std::u16string(text);
  static const std::wregex kNumber(L"^[0-9]+(?:\\.[0-9]+)?$");
  std::wstring wide(text.begin(), text.end());
  if (!std::regex_match(wide, kNumber)) return std::nullopt;
  // Zero in any form has no unit to add.
  if (text.find_first_not_of(u"0.") == std::u16string_view::npos) return std::nullopt;
  return std::u16string(text) + u"s";
}

void Analyzer::ReportDurationUnit(TextSpan span, std::u16string_view name, std::u16string_view form,
                                  bool xml) {
  std::u16string message = u"Write the length of time with its unit and no quotes: " +
                           std::u16string(name) + (xml ? u" as " : u": ") + std::u16string(form) +
                           u". A plain number is seconds.";
  Report(span, DiagnosticSeverity::Warning, u"WD6018", Wording(message),
         {QuickFix::Replace(u"Write " + std::u16string(form), span, std::u16string(form))});
}

void Analyzer::CheckPlainTextQuotes(TextSpan span) {
  if (!IsCodeFile() || span.Length < 2) return;
  const std::u16string_view source = analysis_->Source->Text();
  if (span.Start < 0 || static_cast<size_t>(span.Start) + span.Length > source.size()) return;
  const std::u16string_view quoted =
      source.substr(static_cast<size_t>(span.Start), static_cast<size_t>(span.Length));
  if (quoted.front() != u'"' || quoted.back() != u'"') return;
  // The cheaper tests first: most texts in double quotes fill something in.
  const std::u16string_view inner = quoted.substr(1, quoted.size() - 2);
  if (inner.find(u'"') != inner.npos || !Syntax::ScriptConverter::CanSingleQuote(inner)) return;
  if (Syntax::Quotes::Close(quoted, 0) != static_cast<int32_t>(quoted.size()) - 1) return;
  const std::u16string text(inner);
  // Report drops a second diagnostic of this code at this span, so text
  // reached by two passes is reported once.
  Report(span, DiagnosticSeverity::Warning, u"WD6020",
         Wording(u"Nothing in " + std::u16string(quoted) +
                 u" is filled in, so write it in single quotes: '" + text +
                 u"'. Double quotes are for text with { } in it."),
         {QuickFix::Replace(u"Write '" + text + u"'", span, u"'" + text + u"'")});
}

void Analyzer::CheckXmlDuration(const MarkupAttribute& attribute,
                                const Syntax::AttributeInfo* info) {
  if (IsCodeFile() || !IsDurationType(info) || !attribute.Value) return;
  const std::u16string_view trimmed = Syntax::Trimming::Trim(attribute.Value->Value());
  if (trimmed.empty()) return;
  std::optional<std::u16string> form = DurationAsWritten(QuotesOff(trimmed));
  if (!form || *form == trimmed) return;
  ReportDurationUnit(Analyzer::TrimmedSpan(*attribute.Value), attribute.Name, *form, true);
}

void Analyzer::CheckArgumentForm(const MarkupElement& element, const MarkupAttribute& attribute,
                                 const Syntax::AttributeInfo* info) {
  if (!IsCodeFile()) {
    CheckXmlDuration(attribute, info);
    return;
  }
  if (!attribute.IsArgument || !attribute.Value) return;
  const std::u16string_view source = analysis_->Source->Text();
  const TextSpan value_span = Syntax::OldSpellings::ValueSpan(attribute, source);
  std::u16string_view written;
  if (value_span.Start >= 0 &&
      static_cast<size_t>(value_span.Start) + value_span.Length <= source.size()) {
    written = source.substr(static_cast<size_t>(value_span.Start),
                            static_cast<size_t>(value_span.Length));
  }
  const std::u16string_view trimmed = Syntax::Trimming::Trim(attribute.Value->Value());
  if (attribute.Problem) {
    Report(attribute.Span, DiagnosticSeverity::Error, u"WD3006", Wording(*attribute.Problem),
           {QuickFix::Replace(u"Write it in braces", value_span,
                              u"{ " + std::u16string(trimmed) + u" }")});
    return;
  }
  if (trimmed.empty()) return;
  const std::u16string_view written_trimmed = Syntax::Trimming::Trim(written);
  const bool in_quotes = Unquoted(written_trimmed).has_value();
  if (IsDurationType(info)) {
    std::u16string_view read = in_quotes ? *Unquoted(written_trimmed) : QuotesOff(trimmed);
    std::optional<std::u16string> form = DurationAsWritten(read);
    if (form && (in_quotes || *form != trimmed)) {
      ReportDurationUnit(value_span, attribute.Name, *form, false);
      return;
    }
  }
  for (const Syntax::OldSpelling& found :
       Syntax::OldSpellings::InArgument(&element, &attribute, info, source)) {
    std::vector<QuickFix> fixes;
    if (found.Fix) fixes.push_back(*found.Fix);
    Report(found.Span, DiagnosticSeverity::Error, found.Code,
           found.Message.empty() ? Wording() : Wording(found.Message), std::move(fixes));
  }
  if (written_trimmed.starts_with(u'"')) {
    const auto lead = static_cast<int32_t>(written.find(u'"'));
    CheckPlainTextQuotes({value_span.Start + lead, static_cast<int32_t>(written_trimmed.size())});
  }
}

void Analyzer::CheckValueForms() {
  const bool code_file = IsCodeFile();
  // The code form judges only arguments with a value: most statements have none, and are
  // passed over before their description is looked up.
  auto judged = [](const MarkupAttribute& attribute) {
    return attribute.IsArgument && attribute.Value;
  };
  // The XML form's only check here is of lengths of time: an element whose description
  // takes none is passed over without a lookup per attribute. A script uses a few
  // descriptions again and again, so the answer is kept per description, in a slot by its
  // address.
  std::array<std::pair<const Syntax::ElementInfo*, bool>, 16> takes_duration{};
  auto takes_a_duration = [&](const Syntax::ElementInfo& info) {
    auto& [described, answer] =
        takes_duration[(reinterpret_cast<std::uintptr_t>(&info) >> 4) % takes_duration.size()];
    if (described != &info) {
      described = &info;
      answer = std::any_of(info.Attributes.begin(), info.Attributes.end(),
                           [](const Syntax::AttributeInfo& attribute_info) {
                             return IsDurationType(&attribute_info);
                           });
    }
    return answer;
  };
  for (const MarkupElement* element : AllElements()) {
    if (code_file && std::none_of(element->Attributes.begin(), element->Attributes.end(), judged))
      continue;
    const Syntax::ElementInfo* info = CatalogElement(element->Name);
    if (!info) continue;
    if (!code_file && !takes_a_duration(*info)) continue;
    for (const MarkupAttribute& attribute : element->Attributes) {
      if (code_file && !judged(attribute)) continue;
      if (const Syntax::AttributeInfo* attribute_info = info->GetAttribute(attribute.Name)) {
        CheckArgumentForm(*element, attribute, attribute_info);
      }
    }
  }
  if (!IsCodeFile()) return;
  // An echo's text, written in double quotes, when nothing in it is filled in.
  for (const MarkupElement* element : AllElements()) {
    if (element->Name != u"echo"sv || element->Children.size() != 1) continue;
    const auto* text = static_cast<const Syntax::MarkupText*>(element->Children[0].get());
    if (!element->Children[0]->IsText()) continue;
    TextSpan span = text->Text.SourceSpan();
    CheckPlainTextQuotes({span.Start - 1, span.Length + 2});
  }
  // Text literals with nothing filled in, outside the { } of a text template. Each region's
  // are taken last first, the order in which a walk of its tree from the last root and the
  // last child reaches them (a report of the same span again is dropped, so order counts).
  const auto& literals = InRegions().Literals;
  for (std::size_t end = 0; end < literals.size();) {
    const ExpressionRegion* region = literals[end].first;
    const std::size_t begin = end;
    while (end < literals.size() && literals[end].first == region) ++end;
    for (std::size_t i = end; i-- > begin;) {
      CheckPlainTextQuotes(region->ToSource(literals[i].second->Span));
    }
  }
}

}  // namespace Wendril::Language
