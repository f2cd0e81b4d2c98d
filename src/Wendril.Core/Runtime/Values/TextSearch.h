// Ordinal search and order of UTF-16 text, several units a step: `->count_of()`, `->split()`
// and the other text methods that look for a piece of text, and sorting by text, use it instead
// of the standard library's unit-by-unit loops. Results are those of `std::u16string_view`'s
// `find` and `compare`.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Text/UnitScan.h"

namespace Wendril::Core::TextSearch {

inline constexpr std::size_t npos = std::u16string_view::npos;

// The first position at or after `from` of `unit`, or npos.
std::size_t FindUnit(std::u16string_view text, char16_t unit, std::size_t from = 0) noexcept;
// The first position at or after `from` where `part` starts, or npos; an empty part is found
// at `from` when `from` is inside the text or at its end.
std::size_t Find(std::u16string_view text, std::u16string_view part, std::size_t from = 0) noexcept;
// How often a non-empty `part` occurs without overlapping, counted from the start.
std::size_t Count(std::u16string_view text, std::u16string_view part) noexcept;
// Ordinal order of UTF-16 units, shorter first on a tie: the difference of the first units
// that differ, else of the lengths (so its sign is `std::u16string_view::compare`'s); four
// units a step.
int CompareOrdinal(std::u16string_view a, std::u16string_view b) noexcept;
// The positions of those occurrences, in order, added to `out`: one pass over the text.
void FindAll(std::u16string_view text, std::u16string_view part, std::vector<std::size_t>& out);
// Calls `found(at)` for each of those occurrences in order, in the same pass, for callers
// that use each position as it is found (`split` makes its pieces so).
template <class Found>
void ForEach(std::u16string_view text, std::u16string_view part, Found&& found);

// The scan's parts, here so that `ForEach` inlines its caller's work.
namespace Detail {

using Syntax::UnitScan::HitsOf;
using Syntax::UnitScan::kStep;
using Syntax::UnitScan::Load;
using Syntax::UnitScan::SameUnits;
using Syntax::UnitScan::Units;
using Matches = Syntax::UnitScan::Hits;

// Calls `found(at)` for each occurrence of a non-empty `part` that does not overlap the one
// before, in order, in one pass eight units a step.
template <class Found>
void ScanAll(std::u16string_view text, std::u16string_view part, Found&& found) {
  const std::size_t size = text.size();
  const std::size_t length = part.size();
  if (length == 0 || size < length) return;
  const char16_t* const data = text.data();
  const std::size_t end = size - length + 1;
  const Units first = Units{} + static_cast<std::uint16_t>(part.front());
  std::size_t at = 0;
  if (length == 1) {
    for (; end - at >= kStep; at += kStep) {
      Matches matches = HitsOf(Load(data + at) == first);
      while (matches.Any()) found(at + matches.TakeFirst());
    }
    for (; at < end; ++at) {
      if (data[at] == part.front()) found(at);
    }
    return;
  }
  const Units last = Units{} + static_cast<std::uint16_t>(part.back());
  const char16_t* const rest = part.data() + 1;
  // The first position a next occurrence may start at.
  std::size_t next = 0;
  for (; end - at >= kStep; at += kStep) {
    Matches matches = HitsOf((Load(data + at) == first) & (Load(data + at + length - 1) == last));
    while (matches.Any()) {
      const std::size_t candidate = at + matches.TakeFirst();
      if (candidate >= next && SameUnits(data + candidate + 1, rest, length - 1)) {
        found(candidate);
        next = candidate + length;
      }
    }
  }
  for (at = std::max(at, next); at < end; ++at) {
    if (data[at] == part.front() && SameUnits(data + at + 1, rest, length - 1)) {
      found(at);
      at += length - 1;
    }
  }
}

}  // namespace Detail

template <class Found>
void ForEach(std::u16string_view text, std::u16string_view part, Found&& found) {
  Detail::ScanAll(text, part, found);
}

}  // namespace Wendril::Core::TextSearch
