#include "Wendril.Syntax/Text/Spelling.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax::Spelling {

int Distance(std::u16string_view a, std::u16string_view b) {
  const size_t n = a.size();
  const size_t m = b.size();
  // Three rows: the swap looks two rows back.
  std::vector<int> before(m + 1);
  std::vector<int> previous(m + 1);
  std::vector<int> current(m + 1);
  for (size_t j = 0; j <= m; ++j) previous[j] = static_cast<int>(j);
  for (size_t i = 1; i <= n; ++i) {
    current[0] = static_cast<int>(i);
    for (size_t j = 1; j <= m; ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      int best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        best = std::min(best, before[j - 2] + 1);
      }
      current[j] = best;
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[m];
}

int Distance(std::u16string_view a, std::u16string_view b, int limit, std::int64_t* cells) {
  if (limit < 0) limit = 0;
  const auto n = static_cast<int64_t>(a.size());
  const auto m = static_cast<int64_t>(b.size());
  const int64_t band = limit;
  // Every cell outside the band is beyond the limit: its distance is at least
  // how far it lies from the diagonal.
  const int beyond = limit + 1;
  if (std::abs(n - m) > band) return beyond;
  std::vector<int> before(m + 1, beyond);
  std::vector<int> previous(m + 1, beyond);
  std::vector<int> current(m + 1, beyond);
  for (int64_t j = 0; j <= std::min(m, band); ++j) previous[j] = static_cast<int>(j);
  int64_t filled = 0;
  for (int64_t i = 1; i <= n; ++i) {
    const int64_t lo = std::max<int64_t>(1, i - band);
    const int64_t hi = std::min(m, i + band);
    // The cells this row reads next to its band hold "beyond" unless they are
    // the first column.
    current[lo - 1] = lo == 1 && i <= band ? static_cast<int>(i) : beyond;
    if (hi < m) current[hi + 1] = beyond;
    for (int64_t j = lo; j <= hi; ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      int best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        best = std::min(best, before[j - 2] + 1);
      }
      current[j] = std::min(best, beyond);
    }
    filled += hi - lo + 1;
    std::swap(before, previous);
    std::swap(previous, current);
  }
  if (cells) *cells += filled;
  return std::min(previous[m], beyond);
}

std::optional<std::u16string> Closest(std::u16string_view name,
                                      const std::vector<std::u16string_view>& candidates) {
  if (name.empty() || candidates.empty()) return std::nullopt;
  const int allowed = std::clamp(static_cast<int>(name.size() / 3), 1, 3);
  const std::u16string lower = TextCase::ToLowerInvariant(name);
  std::unordered_set<std::u16string_view> seen;
  std::optional<std::u16string_view> best;
  int best_distance = allowed + 1;
  for (auto candidate : candidates) {
    // Every edit changes the length by at most one, so a length this far off
    // can never be near enough; that test comes first, being the cheapest.
    const auto gap = static_cast<int>(candidate.size()) - static_cast<int>(name.size());
    if (std::abs(gap) > allowed) continue;
    if (candidate == name || !seen.insert(candidate).second) continue;
    const int distance = Distance(lower, TextCase::ToLowerInvariant(candidate), allowed);
    if (distance <= allowed && distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  if (!best) return std::nullopt;
  return std::u16string(*best);
}

}  // namespace Wendril::Syntax::Spelling
