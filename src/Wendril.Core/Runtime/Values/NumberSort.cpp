#include "Wendril.Core/Runtime/Values/NumberSort.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace Wendril::Core::NumberSort {
namespace {

constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
constexpr double kExact = 9007199254740992.0;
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

// Sorts `keys` by their `Bytes` low bytes, least significant first, one counting pass for all of
// them; a byte that every key shares (the low bytes of whole numbers, the high ones of numbers
// of one size) moves nothing and is skipped. Gives the buffer that holds the sorted keys.
template <class Key, int Bytes>
Key* RadixSort(Key* keys, Key* spare, std::size_t count) {
  std::array<std::array<std::size_t, kBuckets>, Bytes> counts{};
  for (std::size_t i = 0; i < count; ++i) {
    const Key key = keys[i];
    for (int d = 0; d < Bytes; ++d) ++counts[d][(key >> (8 * d)) & 0xFF];
  }
  Key* from = keys;
  Key* to = spare;
  for (int d = 0; d < Bytes; ++d) {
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
      const Key key = from[i];
      to[slots[(key >> shift) & 0xFF]++] = key;
    }
    std::swap(from, to);
  }
  return from;
}

// Whole numbers below 2^53 whose span fits 32 bits (counts, ids, random whole numbers) sort as
// their distance from the least: half the bytes to move, at most four passes. False, having
// changed nothing, for any other numbers.
bool SortedAsSpan(double* numbers, std::size_t count) {
  double least = numbers[0], most = numbers[0];
  for (std::size_t i = 0; i < count; ++i) {
    const double d = numbers[i];
    if (!(d > -kExact && d < kExact) || static_cast<double>(static_cast<std::int64_t>(d)) != d) {
      return false;
    }
    least = std::min(least, d);
    most = std::max(most, d);
  }
  const auto base = static_cast<std::int64_t>(least);
  if (static_cast<std::int64_t>(most) - base > std::int64_t{UINT32_MAX}) return false;
  auto keys = std::make_unique_for_overwrite<std::uint32_t[]>(count);
  auto spare = std::make_unique_for_overwrite<std::uint32_t[]>(count);
  for (std::size_t i = 0; i < count; ++i) {
    keys[i] = static_cast<std::uint32_t>(static_cast<std::int64_t>(numbers[i]) - base);
  }
  const std::uint32_t* sorted = RadixSort<std::uint32_t, 4>(keys.get(), spare.get(), count);
  for (std::size_t i = 0; i < count; ++i) numbers[i] = static_cast<double>(base + sorted[i]);
  return true;
}

}  // namespace

void Ascending(double* numbers, std::size_t count) {
  if (count < kRadixFrom) {
    std::sort(numbers, numbers + count);
    return;
  }
  if (SortedAsSpan(numbers, count)) return;
  auto keys = std::make_unique_for_overwrite<std::uint64_t[]>(count);
  auto spare = std::make_unique_for_overwrite<std::uint64_t[]>(count);
  for (std::size_t i = 0; i < count; ++i) keys[i] = KeyOf(numbers[i]);
  const std::uint64_t* sorted = RadixSort<std::uint64_t, 8>(keys.get(), spare.get(), count);
  for (std::size_t i = 0; i < count; ++i) numbers[i] = NumberOf(sorted[i]);
}

}  // namespace Wendril::Core::NumberSort
