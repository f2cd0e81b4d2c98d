#include "Wendril.Core/Runtime/Values/NumberSort.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace Wendril::Core::NumberSort {
namespace {

constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
constexpr int kDigits = 8;
constexpr int kBuckets = 256;

// A double's bits turned so that unsigned order is the numbers' order: a positive number gets
// its sign bit set, a negative one all its bits flipped (a bigger magnitude is then smaller).
std::uint64_t KeyOf(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return (bits & kSign) ? ~bits : bits | kSign;
}

double NumberOf(std::uint64_t key) {
  const std::uint64_t bits = (key & kSign) ? key & ~kSign : ~key;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

}  // namespace

void Ascending(double* numbers, std::size_t count) {
  if (count < kRadixFrom) {
    std::sort(numbers, numbers + count);
    return;
  }
  // Least significant byte first, one counting pass for all eight bytes; a byte that every
  // number shares (the low bytes of whole numbers, the high ones of numbers of one size) moves
  // nothing and is skipped.
  auto keys = std::make_unique_for_overwrite<std::uint64_t[]>(count);
  auto spare = std::make_unique_for_overwrite<std::uint64_t[]>(count);
  std::array<std::array<std::size_t, kBuckets>, kDigits> counts{};
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t key = KeyOf(numbers[i]);
    keys[i] = key;
    for (int d = 0; d < kDigits; ++d) ++counts[d][(key >> (8 * d)) & 0xFF];
  }
  std::uint64_t* from = keys.get();
  std::uint64_t* to = spare.get();
  for (int d = 0; d < kDigits; ++d) {
    std::array<std::size_t, kBuckets>& slots = counts[d];
    const int shift = 8 * d;
    if (slots[(from[0] >> shift) & 0xFF] == count) continue;
    std::size_t at = 0;
    for (std::size_t& slot : slots) {
      const std::size_t n = slot;
      slot = at;
      at += n;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t key = from[i];
      to[slots[(key >> shift) & 0xFF]++] = key;
    }
    std::swap(from, to);
  }
  for (std::size_t i = 0; i < count; ++i) numbers[i] = NumberOf(from[i]);
}

}  // namespace Wendril::Core::NumberSort
