// The checker's side of the retired spellings: the recognisers shared with the
// converter run over the settled analysis, and what they find is reported with
// its fix (errors in the code form, warnings in the XML form).
#include <unordered_set>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Metadata/OldSpellings.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using Syntax::DiagnosticSeverity;
using Syntax::OldSpelling;
using Syntax::OldSpellings;
using Syntax::QuickFix;
using Syntax::Wording;

void Analyzer::CheckSpellings() {
  const bool code_form = IsCode();
  const DiagnosticSeverity severity =
      code_form ? DiagnosticSeverity::Error : DiagnosticSeverity::Warning;
  auto report = [&](const OldSpelling& found, Syntax::TextSpan span, std::optional<QuickFix> fix) {
    std::vector<QuickFix> fixes;
    if (fix) fixes.push_back(std::move(*fix));
    Report(span, severity, found.Code, Wording(found.Message), std::move(fixes));
  };
  for (const Syntax::MarkupElement* element : AllElements()) {
    for (const OldSpelling& found : OldSpellings::InParameters(*element)) {
      report(found, found.Span, found.Fix);
    }
  }
  std::unordered_set<int32_t> own_field_starts;
  for (const Syntax::Diagnostic& d : analysis_->Diagnostics) {
    if (d.Code == u"WD6012"sv) own_field_starts.insert(d.Span.Start);
  }
  // A snapshot: reporting never adds regions, but the list is the analysis's own.
  const std::vector<ExpressionRegion*> regions = analysis_->Regions;
  // One list for every region's roots, emptied for the next.
  std::vector<const Syntax::ExprNode*> roots;
  for (const ExpressionRegion* region : regions) {
    roots.clear();
    auto keep = [&roots](Syntax::ExprPtr node) {
      if (node) roots.push_back(node);
    };
    if (region->Kind == RegionKind::Template) {
      for (Syntax::ExprPtr node : region->Nodes()) keep(node);
    } else {
      for (Syntax::ExprPtr node : region->Parse.Nodes) keep(node);
    }
    if (roots.empty()) continue;
    for (const OldSpelling& found :
         OldSpellings::InExpression(roots, region->Source.Value(), code_form)) {
      Syntax::TextSpan span = region->ToSource(found.Span);
      if (found.Code == u"WD6010"sv && own_field_starts.count(span.Start)) continue;
      std::optional<QuickFix> fix = found.Fix;
      if (fix) {
        for (auto& change : fix->Changes) change.Span = region->ToSource(change.Span);
      }
      report(found, span, std::move(fix));
    }
  }
}

}  // namespace Wendril::Language
