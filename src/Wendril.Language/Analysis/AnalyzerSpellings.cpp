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

// The units the region filters below stop at: quotes, = and the f of fn; in the code form also
// the first units of the comparisons written as words (lt, le, gt, ge, eq, ne), and the units
// a name holds, which no such word stands next to.
constexpr uint8_t kNone = 0, kAlways = 1, kF = 2, kWord = 4, kName = 8;
constexpr std::array<uint8_t, 0x80> kMarks = [] {
  std::array<uint8_t, 0x80> marks{};
  for (char16_t c = u'a'; c <= u'z'; ++c) marks[c] = marks[c - u'a' + u'A'] = kName;
  for (char16_t c = u'0'; c <= u'9'; ++c) marks[c] = kName;
  marks[u'_'] = marks[u'$'] = kName;
  for (char16_t c : {u'"', u'\'', u'`', u'='}) marks[c] = kAlways;
  marks[u'f'] = kF | kName;
  for (char16_t c : {u'l', u'g', u'e', u'n'}) marks[c] = kWord | kName;
  return marks;
}();

// How many regions ahead of the one read the next is asked for: a few regions' look takes
// about as long as a load from memory.
constexpr std::size_t kAhead = 4;

// Whether a unit may belong to a name: any unit past ASCII may.
bool InName(char16_t c) { return c >= 0x80 || (kMarks[c] & kName) != 0; }

// Whether the two units at `at` start a finding of a region's walk: the fn of a lambda, or in
// the code form a comparison written as a word (lt, le, gt, ge, eq, ne), which is a token of
// its own, with no unit of a name on either side.
bool StartsFinding(const char16_t* data, std::size_t size, std::size_t at, bool code_form) {
  const char16_t c = data[at];
  const char16_t next = data[at + 1];
  if (c == u'f') return next == u'n';
  if (!code_form) return false;
  const bool word = ((c == u'l' || c == u'g') && (next == u't' || next == u'e')) ||
                    (c == u'e' && next == u'q') || (c == u'n' && next == u'e');
  return word && (at == 0 || !InName(data[at - 1])) && (at + 2 >= size || !InName(data[at + 2]));
}

// Whether the walk of a region's trees may find anything, read from its text (the text its
// trees were parsed from): a text literal is written in quotes (and a value filled in inside
// one too), an assignment with an = and a lambda with fn; the code form's walk also finds
// comparisons written as words. Most regions hold none of them, and their trees are not walked.
bool MayHoldFindings(std::u16string_view text, bool code_form) {
  const std::size_t size = text.size();
  const char16_t* const data = text.data();
  std::size_t i = 0;
  // Eight pairs of units a step (a unit and the one after it): most blocks hold no mark and
  // no pair that starts fn or a word.
  using Syntax::UnitScan::Units;
  const auto unit = [](char16_t c) { return Units{} + static_cast<std::uint16_t>(c); };
  const Units double_quote = unit(u'"'), single_quote = unit(u'\''), backtick = unit(u'`'),
              equals = unit(u'='), f = unit(u'f'), n = unit(u'n'), l = unit(u'l'), g = unit(u'g'),
              t = unit(u't'), e = unit(u'e'), q = unit(u'q');
  // A text of more than a step ends with one that overlaps the step before (what it finds
  // there again, it found wanting before), instead of unit by unit.
  const std::size_t last = size > Syntax::UnitScan::kStep ? size - Syntax::UnitScan::kStep - 1 : 0;
  for (bool more = size > Syntax::UnitScan::kStep; more; i += Syntax::UnitScan::kStep) {
    if (i >= last) {
      i = last;
      more = false;
    }
    const Units units = Syntax::UnitScan::Load(data + i);
    const Units after = Syntax::UnitScan::Load(data + i + 1);
    // The units after hold the last one of the text in the last step.
    if (Syntax::UnitScan::HitsOf((units == double_quote) | (units == single_quote) |
                                 (units == backtick) | (units == equals) | (after == double_quote) |
                                 (after == single_quote) | (after == backtick) | (after == equals))
            .Any()) {
      return true;
    }
    auto starts = (units == f) & (after == n);
    if (code_form) {
      starts = starts | (((units == l) | (units == g)) & ((after == t) | (after == e))) |
               ((units == e) & (after == q)) | ((units == n) & (after == e));
    }
    for (Syntax::UnitScan::Hits pairs = Syntax::UnitScan::HitsOf(starts); pairs.Any();) {
      if (StartsFinding(data, size, i + pairs.TakeFirst(), code_form)) return true;
    }
  }
  if (size > Syntax::UnitScan::kStep) return false;
  const uint8_t pair_marks = code_form ? (kF | kWord) : kF;
  for (i = 0; i < size; ++i) {
    const char16_t c = data[i];
    const uint8_t mark = c < 0x80 ? kMarks[c] : kNone;
    if (mark == kAlways) return true;
    if ((mark & pair_marks) && i + 1 < size && StartsFinding(data, size, i, code_form)) {
      return true;
    }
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
    if (at + kAhead < count) __builtin_prefetch(regions[at + kAhead]->Source.Value().data());
    const ExpressionRegion* region = regions[at];
    roots.clear();
    literals.clear();
    if (!MayHoldFindings(region->Source.Value(), code_form)) continue;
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
