// Scans of UTF-16 text eight units a step, for the readers that pass over a whole script
// (its line starts, its doc comments) before or after the parse: results are those of
// `std::u16string_view::find`, which compares a unit at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Wendril::Syntax::UnitScan {

inline constexpr std::size_t npos = std::u16string_view::npos;

// Eight UTF-16 units in one vector register (the compiler's portable vector types).
using Units = std::uint16_t __attribute__((vector_size(16)));
inline constexpr std::size_t kStep = 8;

inline Units Load(const char16_t* at) noexcept {
  Units units;
  std::memcpy(&units, at, sizeof units);
  return units;
}

// The units of a block that matched, two bits each (bits 2i and 2i + 1 for unit i).
struct Hits {
  std::uint32_t Bits;
  bool Any() const noexcept { return Bits != 0; }
  // The first matching unit's place in the block, and clears it.
  std::size_t TakeFirst() noexcept {
    const auto at = static_cast<std::size_t>(__builtin_ctz(Bits)) / 2;
    Bits &= Bits - 1;
    Bits &= Bits - 1;
    return at;
  }
};

// The lanes of a comparison (all ones where it held) as bits: one instruction where the
// machine has the byte mask, else a byte at a time.
template <class Lanes>
Hits HitsOf(Lanes lanes) noexcept {
  static_assert(sizeof(Lanes) == 16);
#if defined(__SSE2__)
  return {static_cast<std::uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(lanes)))};
#else
  unsigned char bytes[16];
  std::memcpy(bytes, &lanes, sizeof bytes);
  std::uint32_t bits = 0;
  for (int i = 0; i < 16; ++i) bits |= static_cast<std::uint32_t>(bytes[i] >> 7) << i;
  return {bits};
#endif
}

// The units of the kStep at `at` that are at or below `limit`.
inline Hits AtOrBelow(const char16_t* at, char16_t limit) noexcept {
  return HitsOf(Load(at) <= static_cast<std::uint16_t>(limit));
}

// Whether two texts hold the same units, compared in line: the standard `==` of char16_t views
// calls out to its compare, and names are tested against many short words. Against a word
// written in the code the length is known, so the bytes compare in a load or two.
[[gnu::always_inline]] inline bool Same(std::u16string_view a, std::u16string_view b) noexcept {
  // An empty view may hold no pointer, which memcmp must not be given.
  return a.size() == b.size() &&
         (b.empty() || std::memcmp(a.data(), b.data(), b.size() * sizeof(char16_t)) == 0);
}

// The first position at or after `from` of `unit`, or npos.
inline std::size_t FindUnit(std::u16string_view text, char16_t unit,
                            std::size_t from = 0) noexcept {
  const std::size_t size = text.size();
  const char16_t* const data = text.data();
  const Units wanted = Units{} + static_cast<std::uint16_t>(unit);
  std::size_t at = from;
  for (; at < size && size - at >= kStep; at += kStep) {
    Hits hits = HitsOf(Load(data + at) == wanted);
    if (hits.Any()) return at + hits.TakeFirst();
  }
  for (; at < size; ++at) {
    if (data[at] == unit) return at;
  }
  return npos;
}

// The first position at or after `from` where `part` starts, or npos; an empty part is found
// at `from` when `from` is inside the text or at its end.
inline std::size_t Find(std::u16string_view text, std::u16string_view part,
                        std::size_t from = 0) noexcept {
  if (part.empty()) return from <= text.size() ? from : npos;
  if (part.size() > text.size() || from > text.size() - part.size()) return npos;
  if (part.size() == 1) return FindUnit(text, part.front(), from);
  const char16_t* const data = text.data();
  // The last place a part may start at, plus one.
  const std::size_t end = text.size() - part.size() + 1;
  // A place is tried only where the part's first two units stand, which passes most blocks.
  const Units first = Units{} + static_cast<std::uint16_t>(part[0]);
  const Units second = Units{} + static_cast<std::uint16_t>(part[1]);
  std::size_t at = from;
  for (; end - at >= kStep; at += kStep) {
    Hits hits = HitsOf((Load(data + at) == first) & (Load(data + at + 1) == second));
    while (hits.Any()) {
      const std::size_t candidate = at + hits.TakeFirst();
      if (text.compare(candidate, part.size(), part) == 0) return candidate;
    }
  }
  for (; at < end; ++at) {
    if (data[at] == part[0] && text.compare(at, part.size(), part) == 0) return at;
  }
  return npos;
}

}  // namespace Wendril::Syntax::UnitScan
