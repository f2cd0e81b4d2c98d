/*
 * Applies quick fixes to a text in repeated passes. Apply analyses the text, picks the first fix
 * of each admitted diagnostic unless it collides with one already picked, and hands the edits to
 * ApplyChanges. A new pass then analyses the result, because the edits have moved the positions
 * the old diagnostics refer to.
 */
#include "Wendril.Language/Rules/Fixer.h"

#include <algorithm>
#include <array>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Rules/DocumentRules.h"
#include "Wendril.Language/Rules/LintRules.h"

namespace Wendril::Language {

using Syntax::Diagnostic;
using Syntax::TextChange;

namespace {

// Bounds the work when fixes keep giving rise to new ones: after eight passes the text is returned
// as it stands.
constexpr int kPasses = 8;

// Two spans overlap when each starts before the other ends, so an insertion
// overlaps nothing.
bool Overlaps(const Syntax::TextSpan& a, const Syntax::TextSpan& b) {
  // Ends are exclusive. A replacement of 3 to 8 overlaps an insertion at 5 (5 < 8 and 3 < 5), but
  // not one at its edge 3, since 3 < 3 fails. Two insertions at 5 don't overlap either.
  return a.Start < b.Start + b.Length && b.Start < a.Start + a.Length;
}

}  // namespace

bool Fixer::IsAutoFixable(std::u16string_view code) {
  static constexpr std::array<std::u16string_view, 9> kCodes = {u"WD6006", u"WD6009", u"WD6010",
                                                                u"WD6011", u"WD6012", u"WD6014",
                                                                u"WD6018", u"WD6019", u"WD6020"};
  return std::find(kCodes.begin(), kCodes.end(), code) != kCodes.end();
}

// Recognises a rename by the wording of the fix title or the message, so changing those texts
// where the diagnostics are made also changes what is fixed automatically.
bool Fixer::IsRename(const Diagnostic& diagnostic) {
  if (diagnostic.Fixes.empty()) return false;
  const std::u16string& title = diagnostic.Fixes.front().Title;
  if (diagnostic.Code == u"WD3002" || diagnostic.Code == u"WD3004") {
    return title.starts_with(u"Rename to ");
  }
  if (diagnostic.Code == u"WD3006") return title == u"Write it in braces";
  if (diagnostic.Code == u"WD5003") {
    return diagnostic.Message.find(u"is no longer part of Wendril") != std::u16string::npos;
  }
  return false;
}

bool Fixer::Overlapping(const std::vector<TextChange>& changes) {
  for (std::size_t i = 0; i < changes.size(); ++i) {
    for (std::size_t j = i + 1; j < changes.size(); ++j) {
      if (Overlaps(changes[i].Span, changes[j].Span)) return true;
    }
  }
  return false;
}

std::u16string Fixer::ApplyChanges(std::u16string_view text, std::vector<TextChange> changes) {
  // From the last start to the first; of two insertions at one place the
  // later given goes in first, so they read in the order given.
  std::vector<std::size_t> order(changes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (changes[a].Span.Start != changes[b].Span.Start) {
      return changes[a].Span.Start > changes[b].Span.Start;
    }
    // For "a" then "b" inserted at 4, "b" goes in first and "a" then lands before it, giving "ab".
    // The index also settles each tie, so the order is fully determined without a stable sort.
    return a > b;
  });
  std::u16string result(text);
  std::vector<const TextChange*> made;
  for (std::size_t index : order) {
    const TextChange& change = changes[index];
    // An edit into text another edit already changed would cut it: refused.
    if (std::any_of(made.begin(), made.end(),
                    [&](const TextChange* other) { return Overlaps(change.Span, other->Span); })) {
      continue;
    }
    made.push_back(&change);
    // Start and length are cut to the text, so a span that reaches past the end, or has a negative
    // length, can't make replace throw.
    auto start = static_cast<size_t>(
        std::clamp<int32_t>(change.Span.Start, 0, static_cast<int32_t>(result.size())));
    size_t length =
        std::min(static_cast<size_t>(std::max(change.Span.Length, 0)), result.size() - start);
    result.replace(start, length, change.NewText);
  }
  return result;
}

// Returns the final text and the number of fixes picked. A fix with several edits counts once, and
// a problem that comes back in a later pass counts again.
std::pair<std::u16string, int32_t> Fixer::Apply(std::u16string text,
                                                std::optional<std::u16string> path,
                                                const Core::ProjectConfig* config,
                                                const Extra& extra) {
  int32_t count = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    auto analysis = DocumentRules::IsRuleFile(path)
                        ? DocumentRules::Analyze(text, path)
                        : Analyzer::Analyze(text, path, nullptr, nullptr, std::nullopt, true);
    std::vector<Diagnostic> diagnostics = analysis->Diagnostics;
    LintRules::Apply(diagnostics, config, path);
    // Earlier positions are served first, so they win a clash. Diagnostics with the same start
    // keep the order they came in.
    std::stable_sort(
        diagnostics.begin(), diagnostics.end(),
        [](const Diagnostic& a, const Diagnostic& b) { return a.Span.Start < b.Span.Start; });
    std::vector<TextChange> chosen;
    for (const Diagnostic& diagnostic : diagnostics) {
      if (diagnostic.Fixes.empty()) continue;
      // An empty extra is tested before the call, because calling an empty std::function throws.
      if (!IsAutoFixable(diagnostic.Code) && !IsRename(diagnostic) &&
          !(extra && extra(diagnostic))) {
        continue;
      }
      const auto& changes = diagnostic.Fixes.front().Changes;
      // A fix whose own edits overlap can't be made as it stands.
      if (Overlapping(changes)) continue;
      bool clash = std::any_of(changes.begin(), changes.end(), [&](const TextChange& change) {
        return std::any_of(chosen.begin(), chosen.end(), [&](const TextChange& taken) {
          return Overlaps(change.Span, taken.Span);
        });
      });
      // The fix is skipped whole, as some of its edits alone could leave broken text. If the
      // problem is still there, the next pass finds it at its new position.
      if (clash) continue;
      chosen.insert(chosen.end(), changes.begin(), changes.end());
      ++count;
    }
    // With no edits the text is unchanged, so another pass would have nothing new to work on.
    if (chosen.empty()) break;
    // No two edits in chosen overlap, so ApplyChanges leaves none out and count matches what was
    // made.
    text = ApplyChanges(text, std::move(chosen));
  }
  return {std::move(text), count};
}

}  // namespace Wendril::Language
