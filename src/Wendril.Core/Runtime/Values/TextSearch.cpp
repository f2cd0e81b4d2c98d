#include "Wendril.Core/Runtime/Values/TextSearch.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace Wendril::Core::TextSearch {

using Detail::HitsOf;
using Detail::kStep;
using Detail::Load;
using Detail::Matches;
using Detail::SameUnits;
using Detail::ScanAll;
using Detail::Units;

std::size_t FindUnit(std::u16string_view text, char16_t unit, std::size_t from) noexcept {
  return Syntax::UnitScan::FindUnit(text, unit, from);
}

std::size_t Find(std::u16string_view text, std::u16string_view part, std::size_t from) noexcept {
  return Syntax::UnitScan::Find(text, part, from);
}

std::size_t Count(std::u16string_view text, std::u16string_view part) noexcept {
  std::size_t count = 0;
  if (part.size() == 1) {
    // One unit never overlaps itself: each step's matches are counted at once.
    const std::size_t size = text.size();
    const char16_t* const data = text.data();
    // Each lane counts its own matches (a match is a lane of all ones, so subtracting it
    // adds one), summed before a lane could pass its 16 bits.
    const Units want = Units{} + static_cast<std::uint16_t>(part.front());
    Units lanes{};
    std::size_t steps = 0;
    auto add_lanes = [&] {
      for (int i = 0; i < static_cast<int>(kStep); ++i) count += lanes[i];
      lanes = Units{};
      steps = 0;
    };
    std::size_t at = 0;
    for (; size - at >= kStep; at += kStep) {
      lanes -= reinterpret_cast<Units>(Load(data + at) == want);
      if (++steps == 0xFFFF) add_lanes();
    }
    add_lanes();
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
