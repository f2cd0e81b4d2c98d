#include "Wendril.Core/Runtime/Values/TextSearch.h"

#include <cstdint>
#include <cstring>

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

// One bit per unit that matched: bit 2i of the pair of words stands for unit i.
struct Matches {
  std::uint64_t Low;
  std::uint64_t High;
  bool Any() const noexcept { return (Low | High) != 0; }
  // The first matching unit, and clears it.
  std::size_t TakeFirst() noexcept {
    if (Low) {
      const auto at = static_cast<std::size_t>(__builtin_ctzll(Low)) / 16;
      Low &= ~(std::uint64_t{0xFFFF} << (at * 16));
      return at;
    }
    const auto at = static_cast<std::size_t>(__builtin_ctzll(High)) / 16;
    High &= ~(std::uint64_t{0xFFFF} << (at * 16));
    return at + 4;
  }
};

// The lanes of a comparison (all ones where equal) as bits.
template <class Lanes>
Matches MatchesOf(Lanes equal) noexcept {
  static_assert(sizeof(Lanes) == sizeof(Matches));
  Matches matches;
  std::memcpy(&matches, &equal, sizeof matches);
  return matches;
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
  const std::size_t rest_bytes = (length - 1) * sizeof(char16_t);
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
      if (std::memcmp(data + found + 1, rest, rest_bytes) == 0) return found;
    }
  }
  for (; at < end; ++at) {
    if (data[at] == part.front() && std::memcmp(data + at + 1, rest, rest_bytes) == 0) return at;
  }
  return npos;
}

std::size_t Count(std::u16string_view text, std::u16string_view part) noexcept {
  if (part.empty()) return 0;
  std::size_t count = 0;
  for (std::size_t at = Find(text, part); at != npos; at = Find(text, part, at + part.size())) {
    ++count;
  }
  return count;
}

}  // namespace Wendril::Core::TextSearch
