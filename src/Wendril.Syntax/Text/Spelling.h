// The near-miss search behind every "Did you mean" message: the candidate
// within a few edits of a misspelt name, letter case ignored.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax::Spelling {

// The nearest candidate as written, or nothing. Up to 5 characters allow 1
// edit, 6 to 8 allow 2, longer names 3; on a tie the earlier candidate wins.
std::optional<std::u16string> Closest(std::u16string_view name,
                                      const std::vector<std::u16string_view>& candidates);
// Any other list of names (texts, views, a word set).
template <std::ranges::input_range Names>
requires std::convertible_to<std::ranges::range_reference_t<const Names&>, std::u16string_view>
    std::optional<std::u16string> Closest(std::u16string_view name, const Names& candidates) {
  std::vector<std::u16string_view> views;
  views.reserve(candidates.size());
  for (auto&& candidate : candidates) views.emplace_back(candidate);
  return Closest(name, views);
}

// Optimal string alignment: insertions, deletions, substitutions and swaps
// of two neighbours, each costing 1, no character edited twice.
int Distance(std::u16string_view a, std::u16string_view b);
// The same distance when it is at most `limit`, else limit + 1. Only the band
// of cells within `limit` of the diagonal is filled, so long names cost their
// length times the band, not the product of the lengths; `cells`, when given,
// counts the cells filled.
int Distance(std::u16string_view a, std::u16string_view b, int limit,
             std::int64_t* cells = nullptr);

}  // namespace Wendril::Syntax::Spelling
