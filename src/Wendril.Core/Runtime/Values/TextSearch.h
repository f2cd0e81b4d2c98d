// Ordinal search and order of UTF-16 text, several units a step: `->count_of()`, `->split()`
// and the other text methods that look for a piece of text, and sorting by text, use it instead
// of the standard library's unit-by-unit loops. Results are those of `std::u16string_view`'s
// `find` and `compare`.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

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

}  // namespace Wendril::Core::TextSearch
