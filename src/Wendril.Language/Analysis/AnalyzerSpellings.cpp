// The checker's side of the retired spellings: the recognisers shared with the
// converter run over the settled analysis, and what they find is reported with
// its fix (errors in the code form, warnings in the XML form).
#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_set>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Metadata/OldSpellings.h"
#include "Wendril.Syntax/Text/UnitScan.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using Syntax::DiagnosticSeverity;
using Syntax::OldSpelling;
using Syntax::OldSpellings;
using Syntax::QuickFix;
using Syntax::Wording;

namespace {

// The units the region filter below stops at: quotes, = and the f of fn.
constexpr uint8_t kNone = 0, kAlways = 1, kF = 2;
constexpr std::array<uint8_t, 0x80> kMarks = [] {
  std::array<uint8_t, 0x80> marks{};
  for (char16_t c : {u'"', u'\'', u'`', u'='}) marks[c] = kAlways;
  marks[u'f'] = kF;
  return marks;
}();

// How many regions ahead of the one read the next is asked for: a few regions' look takes
// about as long as a load from memory.
constexpr std::size_t kAhead = 4;

// Whether the walk of an XML-form region's trees may find anything, read from its text (the
// text its trees were parsed from): a text literal is written in quotes (and a value filled in
// inside one too), an assignment with an = and a lambda with fn. Most regions of that form hold
// none of them, and their trees are not walked; most of the code form's hold one, its
// statements being assignments.
bool MayHoldFindings(std::u16string_view text) {
  const std::size_t size = text.size();
  const char16_t* const data = text.data();
  std::size_t i = 0;
  // Eight units a step: most blocks hold none of the marks and are passed at once.
  using Syntax::UnitScan::Units;
  const Units double_quote = Units{} + u'"', single_quote = Units{} + u'\'',
              backtick = Units{} + u'`', equals = Units{} + u'=', f = Units{} + u'f';
  for (; size - i >= Syntax::UnitScan::kStep; i += Syntax::UnitScan::kStep) {
    const Units units = Syntax::UnitScan::Load(data + i);
    if (Syntax::UnitScan::HitsOf((units == double_quote) | (units == single_quote) |
                                 (units == backtick) | (units == equals))
            .Any()) {
      return true;
    }
    for (Syntax::UnitScan::Hits fs = Syntax::UnitScan::HitsOf(units == f); fs.Any();) {
      const std::size_t at = i + fs.TakeFirst();
      if (at + 1 < size && data[at + 1] == u'n') return true;
    }
  }
  for (; i < size; ++i) {
    const char16_t c = data[i];
    const uint8_t mark = c < 0x80 ? kMarks[c] : kNone;
    if (mark == kAlways || (mark == kF && i + 1 < size && data[i + 1] == u'n')) return true;
  }
  return false;
}

}  // namespace

const Analyzer::RegionFindings& Analyzer::InRegions() {
  if (region_findings_) return *region_findings_;
  auto found = std::make_unique<RegionFindings>();
  const bool code_form = IsCode();
  const bool code_file = IsCodeFile();
  // The regions there now: reporting never adds regions, but the list is the analysis's own.
  const std::size_t count = analysis_->Regions.size();
  // One list for every region's roots and literals, emptied for the next.
  std::vector<const Syntax::ExprNode*> roots;
  std::vector<const Syntax::LiteralNode*> literals;
  const std::vector<ExpressionRegion*>& regions = analysis_->Regions;
  for (std::size_t at = 0; at < count; ++at) {
    // The regions, the tree's texts they read and the texts' units lie far apart in memory,
    // and most regions of the XML form are passed over after a short look at their units: each
    // is asked for some steps before it is read, instead of waited for in turn.
    if (at + 3 * kAhead < count) __builtin_prefetch(regions[at + 3 * kAhead]);
    if (at + 2 * kAhead < count) __builtin_prefetch(&regions[at + 2 * kAhead]->Source.Text());
    if (!code_form && at + kAhead < count)
      __builtin_prefetch(regions[at + kAhead]->Source.Value().data());
    const ExpressionRegion* region = regions[at];
    roots.clear();
    literals.clear();
    if (!code_form && !MayHoldFindings(region->Source.Value())) continue;
    const bool template_region = region->Kind == RegionKind::Template;
    region->AppendNodes(roots);
    // Only roots are walked: a parse may hold empty places.
    roots.erase(std::remove(roots.begin(), roots.end(), nullptr), roots.end());
    if (roots.empty()) continue;
    // The quote check passes over template regions.
    for (OldSpelling& spelling :
         OldSpellings::InExpression(roots, region->Source.Value(), code_form,
                                    code_file && !template_region ? &literals : nullptr)) {
      found->Spellings.push_back(std::move(spelling));
      found->SpellingRegions.push_back(region);
    }
    for (const Syntax::LiteralNode* literal : literals) {
      if (literal->Kind == Syntax::LiteralKind::String && !literal->Template &&
          !literal->BlockTag) {
        found->Literals.emplace_back(region, literal);
      }
    }
  }
  region_findings_ = std::move(found);
  return *region_findings_;
}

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
  const RegionFindings& found_in_regions = InRegions();
  for (std::size_t i = 0; i < found_in_regions.Spellings.size(); ++i) {
    const OldSpelling& found = found_in_regions.Spellings[i];
    const ExpressionRegion* region = found_in_regions.SpellingRegions[i];
    Syntax::TextSpan span = region->ToSource(found.Span);
    if (found.Code == u"WD6010"sv && own_field_starts.count(span.Start)) continue;
    std::optional<QuickFix> fix = found.Fix;
    if (fix) {
      for (auto& change : fix->Changes) change.Span = region->ToSource(change.Span);
    }
    report(found, span, std::move(fix));
  }
}

}  // namespace Wendril::Language
