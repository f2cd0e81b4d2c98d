/*
 * Runs the analysis for a script's text and turns the strict errors in it into problems for the
 * runtime. Check picks the analyzer by path, and ProblemsOf filters the result and puts it in
 * source order.
 */
#include "Wendril.Language/Rules/StrictChecker.h"

#include <algorithm>
#include <optional>
#include <string>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Rules/DocumentRules.h"

namespace Wendril::Language {

using Syntax::Diagnostic;
using Syntax::DiagnosticSeverity;

Core::StrictTypes::Checker StrictChecker::Checker() { return &StrictChecker::Check; }

std::vector<Core::StrictProblem> StrictChecker::Check(std::u16string_view path,
                                                      std::u16string_view text) {
  // An empty path is passed on as no path, not as an empty string.
  std::optional<std::u16string> where;
  if (!path.empty()) where = std::u16string(path);
  auto analysis =
      DocumentRules::IsRuleFile(where)
          ? DocumentRules::Analyze(std::u16string(text), where)
          : Analyzer::Analyze(std::u16string(text), where, nullptr, nullptr, std::nullopt, true);
  return ProblemsOf(*analysis);
}

std::vector<Core::StrictProblem> StrictChecker::ProblemsOf(const DocumentAnalysis& analysis) {
  if (!analysis.IsStrict) return {};
  // Pointers are sorted, not the diagnostics, since the analysis is const and must keep its own
  // order.
  std::vector<const Diagnostic*> strict;
  for (const Diagnostic& d : analysis.Diagnostics) {
    if (d.Strict && d.Severity == DiagnosticSeverity::Error) strict.push_back(&d);
  }
  // Stable, so errors at the same offset stay in the order the analysis gave them.
  std::stable_sort(strict.begin(), strict.end(), [](const Diagnostic* a, const Diagnostic* b) {
    return a->Span.Start < b->Span.Start;
  });
  std::vector<Core::StrictProblem> problems;
  for (const Diagnostic* d : strict) problems.push_back({d->Span.Start, d->Code, d->Message});
  return problems;
}

}  // namespace Wendril::Language
