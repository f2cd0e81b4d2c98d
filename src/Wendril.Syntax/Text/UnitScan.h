// Scans of UTF-16 text eight units a step, for the readers that pass over a whole script (its
// line starts, its doc comments) and the text methods that look for a piece of text: results
// are those of `std::u16string_view::find`, which compares a unit at a time.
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

// Whether `count` units at `a` and `b` are the same: short parts compare in line.
inline bool SameUnits(const char16_t* a, const char16_t* b, std::size_t count) noexcept {
  if (count > 8) return std::memcmp(a, b, count * sizeof(char16_t)) == 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Whether two names (texts of a few units, nearly always equal where they are compared) are
// the same: four units a step in line, which beats both a unit at a time and a call out.
inline bool SameName(std::u16string_view a, std::u16string_view b) noexcept {
  const std::size_t size = a.size();
  if (size != b.size()) return false;
  std::size_t i = 0;
  for (; i + 4 <= size; i += 4) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a.data() + i, sizeof x);
    std::memcpy(&y, b.data() + i, sizeof y);
    if (x != y) return false;
  }
  for (; i < size; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The first position at or after `from` where `part` starts, or npos; an empty part is found
// at `from` when `from` is inside the text or at its end.
inline std::size_t Find(std::u16string_view text, std::u16string_view part,
                        std::size_t from = 0) noexcept {
  const std::size_t size = text.size();
  const std::size_t length = part.size();
  if (length == 0) return from <= size ? from : npos;
  if (length == 1) return FindUnit(text, part[0], from);
  if (from >= size || size - from < length) return npos;
  const char16_t* const data = text.data();
  const char16_t* const rest = part.data() + 1;
  // Candidates are where both the first and the last unit match; each is then compared.
  const Units first = Units{} + static_cast<std::uint16_t>(part.front());
  const Units last = Units{} + static_cast<std::uint16_t>(part.back());
  const std::size_t end = size - length + 1;
  std::size_t at = from;
  for (; end - at >= kStep; at += kStep) {
    Hits hits = HitsOf((Load(data + at) == first) & (Load(data + at + length - 1) == last));
    while (hits.Any()) {
      const std::size_t found = at + hits.TakeFirst();
      if (SameUnits(data + found + 1, rest, length - 1)) return found;
    }
  }
  for (; at < end; ++at) {
    if (data[at] == part.front() && SameUnits(data + at + 1, rest, length - 1)) return at;
  }
  return npos;
}

}  // namespace Wendril::Syntax::UnitScan
