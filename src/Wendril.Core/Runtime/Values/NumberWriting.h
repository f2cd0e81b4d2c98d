// Number text written straight into a buffer of UTF-16 units, for builders that make a text
// at its final size (templates, joins): the same text as `Values::AppendNumber`, with whole
// numbers written as digits without a general formatter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WholeNumbers.h"

namespace Wendril::Core::Values {

// Writes the number text at `out` (room for kMaxNumberText units); returns its length.
std::size_t WriteNumber(double number, char16_t* out);
// The longest text of a whole number of 64 bits: a sign and 19 digits.
constexpr std::size_t kMaxWholeText = 20;
// A number that is whole and below 2^53 in size, as an integer: such numbers print as plain
// digits (-0 as 0). NaN fails the first test.
inline bool WholeBelow53(double number, std::int64_t& whole) noexcept {
  if (!(number > -WholeNumbers::kExactLimit && number < WholeNumbers::kExactLimit)) return false;
  whole = static_cast<std::int64_t>(number);
  return static_cast<double>(whole) == number;
}
// "00" to "99", so whole numbers are written two digits a step.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The number of decimal digits of `value` (1 for 0): the bit length gives the count or one
// more than it (1233 / 4096 is just under log10(2)), and one compare with a power of ten says
// which.
inline std::size_t DigitCount(std::uint64_t value) noexcept {
  static constexpr std::uint64_t kPowers[20] = {1ULL,
                                                10ULL,
                                                100ULL,
                                                1000ULL,
                                                10000ULL,
                                                100000ULL,
                                                1000000ULL,
                                                10000000ULL,
                                                100000000ULL,
                                                1000000000ULL,
                                                10000000000ULL,
                                                100000000000ULL,
                                                1000000000000ULL,
                                                10000000000000ULL,
                                                100000000000000ULL,
                                                1000000000000000ULL,
                                                10000000000000000ULL,
                                                100000000000000000ULL,
                                                1000000000000000000ULL,
                                                10000000000000000000ULL};
  const std::uint64_t v = value | 1;
  const auto bits = static_cast<std::size_t>(64 - __builtin_clzll(v));
  const std::size_t below = (bits * 1233) >> 12;
  return below + (v >= kPowers[below] ? 1 : 0);
}

// Writes the digits of `whole`, with a minus sign when negative, at `out` (room for
// kMaxWholeText units); returns their count.
inline std::size_t WriteWhole(std::int64_t whole, char16_t* out) noexcept {
  char16_t* p = out;
  auto left = static_cast<std::uint64_t>(whole);
  if (whole < 0) {
    *p++ = u'-';
    left = ~left + 1;
  }
  // The digits' count first, so they are written in place from the end.
  char16_t* const end = p + DigitCount(left);
  char16_t* at = end;
  while (left >= 100) {
    const auto pair = static_cast<std::size_t>(left % 100) * 2;
    left /= 100;
    at -= 2;
    at[0] = static_cast<char16_t>(kDigitPairs[pair]);
    at[1] = static_cast<char16_t>(kDigitPairs[pair + 1]);
  }
  if (left >= 10) {
    const auto pair = static_cast<std::size_t>(left) * 2;
    at[-2] = static_cast<char16_t>(kDigitPairs[pair]);
    at[-1] = static_cast<char16_t>(kDigitPairs[pair + 1]);
  } else {
    at[-1] = static_cast<char16_t>(u'0' + left);
  }
  return static_cast<std::size_t>(end - out);
}

}  // namespace Wendril::Core::Values
