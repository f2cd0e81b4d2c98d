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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Eight UTF-16 units in one vector register (the compiler's portable vector types).
using Units = std::uint16_t __attribute__((vector_size(16)));
inline constexpr std::size_t kStep = 8;

inline Units Load(const char16_t* at) noexcept {
  Units units;
  std::memcpy(&units, at, sizeof units);
  return units;
}

// Two bits per unit that matched: bits 2i and 2i + 1 stand for unit i.
struct Matches {
  std::uint32_t Bits;
  bool Any() const noexcept { return Bits != 0; }
  // The first matching unit, and clears it.
  std::size_t TakeFirst() noexcept {
    const auto at = static_cast<std::size_t>(__builtin_ctz(Bits)) / 2;
    Bits &= Bits - 1;
    Bits &= Bits - 1;
    return at;
  }
};

// The lanes of a comparison (all ones where equal) as bits: one instruction where the
// machine has the byte mask, else a byte at a time.
template <class Lanes>
Matches MatchesOf(Lanes equal) noexcept {
  static_assert(sizeof(Lanes) == 16);
#if defined(__SSE2__)
  return {static_cast<std::uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(equal)))};
#else
  unsigned char bytes[16];
  std::memcpy(bytes, &equal, sizeof bytes);
  std::uint32_t bits = 0;
  for (int i = 0; i < 16; ++i) bits |= static_cast<std::uint32_t>(bytes[i] >> 7) << i;
  return {bits};
#endif
}

// Whether `count` units at `a` and `b` are the same: short parts compare in line.
inline bool SameUnits(const char16_t* a, const char16_t* b, std::size_t count) noexcept {
  if (count > 8) return std::memcmp(a, b, count * sizeof(char16_t)) == 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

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
      Matches matches = MatchesOf(Load(data + at) == first);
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
    Matches matches =
        MatchesOf((Load(data + at) == first) & (Load(data + at + length - 1) == last));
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
