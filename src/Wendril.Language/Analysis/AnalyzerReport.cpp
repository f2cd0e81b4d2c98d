// Reporting: every problem goes through Analyzer::Report, which keeps one
// diagnostic per code and span; after the last run OneReportPerMistake drops
// the reports that only echo another one.
#include <algorithm>
#include <unordered_set>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Metadata/OldSpellings.h"
#include "Wendril.Syntax/Text/DiagnosticCodes.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/UnitScan.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

namespace {

bool IsError(const Diagnostic& d) { return d.Severity == DiagnosticSeverity::Error; }
bool IsWd2(const Diagnostic& d) { return d.Code.starts_with(u"WD2"sv); }

template <typename Remove>
void RemoveIf(std::vector<Diagnostic>& list, Remove remove) {
  list.erase(std::remove_if(list.begin(), list.end(), remove), list.end());
}

}  // namespace

bool Analyzer::IsCode() const {
  return analysis_->Markup->Syntax == SourceSyntax::Code && !html_mode_;
}

void Analyzer::Report(TextSpan span, DiagnosticSeverity severity, std::u16string_view code,
                      Wording wording, std::vector<QuickFix> fixes) {
  // A report made again is dropped before its message is worked out for the form.
  if (analysis_->HasDiagnostic(span, code)) return;
  analysis_->AppendDiagnostic(span, ReportedSeverity(severity, code), code,
                              std::move(wording).TakeFor(IsCode()), std::move(fixes));
}

void Analyzer::Report(TextSpan span, DiagnosticSeverity severity, std::u16string_view code,
                      Wording wording, QuickFix fix) {
  if (analysis_->HasDiagnostic(span, code)) return;
  analysis_->AppendDiagnostic(span, ReportedSeverity(severity, code), code,
                              std::move(wording).TakeFor(IsCode()),
                              SmallList<QuickFix>(std::move(fix)));
}

void Analyzer::ReportPlain(TextSpan span, DiagnosticSeverity severity, std::u16string_view code,
                           std::u16string message, std::vector<QuickFix> fixes) {
  if (analysis_->HasDiagnostic(span, code)) return;
  analysis_->AppendDiagnostic(span, ReportedSeverity(severity, code), code, std::move(message),
                              std::move(fixes));
}

void Analyzer::ReportPlain(TextSpan span, DiagnosticSeverity severity, std::u16string_view code,
                           std::u16string message, QuickFix fix) {
  if (analysis_->HasDiagnostic(span, code)) return;
  analysis_->AppendDiagnostic(span, ReportedSeverity(severity, code), code, std::move(message),
                              SmallList<QuickFix>(std::move(fix)));
}

DiagnosticSeverity Analyzer::ReportedSeverity(DiagnosticSeverity severity,
                                              std::u16string_view code) const {
  return IsCode() && OldSpellings::IsOldSpelling(code) ? DiagnosticSeverity::Error : severity;
}

std::optional<std::vector<QuickFix>> Analyzer::SuggestFix(
    TextSpan span, std::u16string_view word, const std::vector<std::u16string>& candidates) {
  std::optional<std::u16string> closest = Spelling::Closest(word, candidates);
  if (!closest) return std::nullopt;
  return OneFix(QuickFix::Replace(u"Change to " + *closest, span, *closest));
}

bool Analyzer::IsUnknownName(const Diagnostic& d) {
  if (d.Code == u"WD4001"sv || d.Code == u"WD4005"sv || d.Code == u"WD5001"sv) return true;
  return d.Code == u"WD3006"sv && d.Message.starts_with(u"Unknown type '");
}

std::u16string Analyzer::FixTitle(const std::vector<std::u16string>& mixins) {
  if (mixins.empty()) return u"Take out the option";
  std::u16string out = u"Extend ";
  for (std::size_t i = 0; i < mixins.size(); ++i) {
    if (i) out += u" and ";
    out += mixins[i];
  }
  return out;
}

void Analyzer::OneReportPerMistake() {
  std::vector<Diagnostic>& list = analysis_->Diagnostics;
  // What the list holds, read once: each rule below drops reports of a code or a kind, and
  // is passed over where the list holds none of them (a rule only ever drops).
  bool missing_argument = false;
  bool misplaced = false;
  bool value_problem = false;
  bool other_error = false;
  bool unused_import = false;
  for (const Diagnostic& d : list) {
    const std::u16string_view code = d.Code;
    missing_argument = missing_argument || UnitScan::Same(code, u"WD3005"sv);
    misplaced = misplaced || UnitScan::Same(code, u"WD1001"sv) || UnitScan::Same(code, u"WD3007"sv);
    const bool wd2 = IsWd2(d);
    value_problem = value_problem || wd2;
    other_error = other_error || (IsError(d) && !wd2);
    unused_import = unused_import || UnitScan::Same(code, u"WD6005"sv);
  }
  auto starts_of = [&](std::u16string_view code) {
    std::unordered_set<int32_t> starts;
    for (const Diagnostic& d : list) {
      if (d.Code == code) starts.insert(d.Span.Start);
    }
    return starts;
  };
  // 1 and 2: a missing argument where the element itself is misplaced or
  // written wrongly.
  for (std::u16string_view cause : {u"WD1001", u"WD3007"}) {
    if (!missing_argument || !misplaced) break;
    std::unordered_set<int32_t> starts = starts_of(cause);
    RemoveIf(list, [&](const Diagnostic& d) {
      return d.Code == u"WD3005"sv && starts.count(d.Span.Start);
    });
  }
  // 3: an empty-span WD3005 later on the same line wins over a longer one
  // before it. The next line feed after each end is found once per position,
  // so the test costs the text's length plus the reports, not their product.
  if (missing_argument) {
    std::vector<int32_t> empty_starts;
    for (const Diagnostic& d : list) {
      if (d.Code == u"WD3005"sv && d.Span.Length == 0) empty_starts.push_back(d.Span.Start);
    }
    std::sort(empty_starts.begin(), empty_starts.end());
    const std::u16string& text = analysis_->Source->Text();
    RemoveIf(list, [&](const Diagnostic& d) {
      if (d.Code != u"WD3005"sv || d.Span.Length == 0 || empty_starts.empty()) return false;
      const int32_t end = d.Span.End();
      auto first = std::lower_bound(empty_starts.begin(), empty_starts.end(), end);
      if (first == empty_starts.end()) return false;
      const std::size_t line_feed = end < 0 ? std::u16string::npos : text.find(u'\n', end);
      return line_feed == std::u16string::npos || static_cast<int32_t>(line_feed) >= *first;
    });
  }
  // 4: a value problem at exactly the span of another error.
  if (value_problem && other_error) {
    std::unordered_set<TextSpan> spans;
    for (const Diagnostic& d : list) {
      if (IsError(d) && !IsWd2(d)) spans.insert(d.Span);
    }
    RemoveIf(list, [&](const Diagnostic& d) { return IsWd2(d) && spans.count(d.Span); });
  }
  // 5: unknown names that a missing import explains.
  if (MissingImport) {
    RemoveIf(list, [&](const Diagnostic& d) { return IsUnknownName(d) && d.Code != u"WD4001"sv; });
  }
  // 6
  const bool wd2_error =
      value_problem && std::any_of(list.begin(), list.end(),
                                   [](const Diagnostic& d) { return IsError(d) && IsWd2(d); });
  if (wd2_error) {
    RemoveIf(list, [](const Diagnostic& d) { return DiagnosticCodes::IsUnnecessary(d.Code); });
  } else if (unused_import && std::any_of(list.begin(), list.end(), [](const Diagnostic& d) {
               return IsError(d) && IsUnknownName(d) && d.Code != u"WD4001"sv;
             })) {
    RemoveIf(list, [](const Diagnostic& d) { return d.Code == u"WD6005"sv; });
  }
  analysis_->ReindexDiagnostics();
}

}  // namespace Wendril::Language
