#include "Wendril.Core/Runtime/Values/TextSearch.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Wendril::Core::TextSearch {

namespace {

// Eight UTF-16 units in one vector register (the compiler's portable vector types).
using Units = std::uint16_t __attribute__((vector_size(16)));
constexpr std::size_t kStep = 8;

Units Load(const char16_t* at) noexcept {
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
  std::size_t Count() const noexcept { return static_cast<std::size_t>(std::popcount(Bits)) / 2; }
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
bool SameUnits(const char16_t* a, const char16_t* b, std::size_t count) noexcept {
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

}  // namespace

std::size_t FindUnit(std::u16string_view text, char16_t unit, std::size_t from) noexcept {
  const std::size_t size = text.size();
  if (from >= size) return npos;
  const char16_t* const data = text.data();
  const Units want = Units{} + static_cast<std::uint16_t>(unit);
  std::size_t at = from;
  for (; size - at >= kStep; at += kStep) {
    Matches matches = MatchesOf(Load(data + at) == want);
    if (matches.Any()) return at + matches.TakeFirst();
  }
  for (; at < size; ++at) {
    if (data[at] == unit) return at;
  }
  return npos;
}

std::size_t Find(std::u16string_view text, std::u16string_view part, std::size_t from) noexcept {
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
    Matches matches =
        MatchesOf((Load(data + at) == first) & (Load(data + at + length - 1) == last));
    while (matches.Any()) {
      const std::size_t found = at + matches.TakeFirst();
      if (SameUnits(data + found + 1, rest, length - 1)) return found;
    }
  }
  for (; at < end; ++at) {
    if (data[at] == part.front() && SameUnits(data + at + 1, rest, length - 1)) return at;
  }
  return npos;
}

std::size_t Count(std::u16string_view text, std::u16string_view part) noexcept {
  std::size_t count = 0;
  if (part.size() == 1) {
    // One unit never overlaps itself: each step's matches are counted at once.
    const std::size_t size = text.size();
    const char16_t* const data = text.data();
    const Units want = Units{} + static_cast<std::uint16_t>(part.front());
    std::size_t at = 0;
    for (; size - at >= kStep; at += kStep) count += MatchesOf(Load(data + at) == want).Count();
    for (; at < size; ++at) count += data[at] == part.front();
    return count;
  }
  ScanAll(text, part, [&](std::size_t) { ++count; });
  return count;
}

int CompareOrdinal(std::u16string_view a, std::u16string_view b) noexcept {
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t at = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // The lowest differing byte of two words read in memory order is in the first unit that
    // differs.
    for (; common - at >= 4; at += 4) {
      std::uint64_t x;
      std::uint64_t y;
      std::memcpy(&x, a.data() + at, sizeof x);
      std::memcpy(&y, b.data() + at, sizeof y);
      if (x != y) {
        const std::size_t unit = at + static_cast<std::size_t>(__builtin_ctzll(x ^ y)) / 16;
        return static_cast<int>(a[unit]) - static_cast<int>(b[unit]);
      }
    }
  }
  for (; at < common; ++at) {
    if (a[at] != b[at]) return static_cast<int>(a[at]) - static_cast<int>(b[at]);
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

void FindAll(std::u16string_view text, std::u16string_view part, std::vector<std::size_t>& out) {
  ScanAll(text, part, [&](std::size_t at) { out.push_back(at); });
}

}  // namespace Wendril::Core::TextSearch
