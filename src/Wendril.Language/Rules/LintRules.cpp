/*
 * Works through one list of diagnostics in place, removing entries or giving them a new severity.
 * Apply asks the project settings for a word for each code, uses "off" for a style code without
 * one, and passes words other than "off" to ToSeverity.
 */
#include "Wendril.Language/Rules/LintRules.h"

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Syntax/Metadata/OldSpellings.h"

namespace Wendril::Language {

using Syntax::Diagnostic;
using Syntax::DiagnosticSeverity;

namespace {

// The size test comes first, so the three index reads stay in range. Either letter case passes, so
// wd6 and WD6001 both count.
bool IsStyleCode(std::u16string_view code) {
  return code.size() >= 3 && (code[0] == u'W' || code[0] == u'w') &&
         (code[1] == u'D' || code[1] == u'd') && code[2] == u'6';
}

}  // namespace

// A missing word compares unequal to each literal, so it ends as Hint, just like an unknown one.
DiagnosticSeverity LintRules::ToSeverity(std::optional<std::u16string_view> word) {
  if (word == u"error") return DiagnosticSeverity::Error;
  if (word == u"warning") return DiagnosticSeverity::Warning;
  if (word == u"info") return DiagnosticSeverity::Information;
  return DiagnosticSeverity::Hint;
}

std::vector<Diagnostic>& LintRules::Apply(std::vector<Diagnostic>& diagnostics,
                                          const Core::ProjectConfig* config,
                                          std::optional<std::u16string_view> path) {
  if (diagnostics.empty()) return diagnostics;
  if (!config) {
    config = &Core::ProjectConfig::Recommended();
  } else if (path && config->IsExcluded(*path)) {
    diagnostics.clear();
    return diagnostics;
  }
  // From the end, so removals leave the part still to walk where it was.
  for (size_t i = diagnostics.size(); i-- > 0;) {
    Diagnostic& diagnostic = diagnostics[i];
    // Settings do not touch strict diagnostics, though an excluded path has already cleared them
    // above.
    if (diagnostic.Strict) continue;
    // In the code form the analyzer made retired spellings errors; no
    // setting turns them back into warnings.
    if (diagnostic.Severity == DiagnosticSeverity::Error &&
        Syntax::OldSpellings::IsOldSpelling(diagnostic.Code)) {
      continue;
    }
    std::optional<std::u16string> word = config->SeverityFor(diagnostic.Code);
    // A code without a setting keeps the severity it came with, unless it is a style code.
    if (!word) {
      if (!IsStyleCode(diagnostic.Code)) continue;
      word = u"off";
    }
    if (*word == u"off") {
      diagnostics.erase(diagnostics.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    DiagnosticSeverity severity = ToSeverity(*word);
    if (severity == diagnostic.Severity) continue;
    diagnostic = Diagnostic(diagnostic.Span, severity, std::move(diagnostic.Code),
                            std::move(diagnostic.Message), std::move(diagnostic.Fixes));
  }
  return diagnostics;
}

}  // namespace Wendril::Language
