// The sort of plain numbers against the standard sort: sizes on both sides of the radix
// threshold, and number sets that share some bytes of their bits and differ in others.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/NumberSort.h"

namespace Wendril::Core {
namespace {

using Numbers = std::vector<double>;

// Bitwise equal, so that a +0 turned into -0 or a lost fraction shows.
void ExpectSortedLikeStd(Numbers numbers, const char* what) {
  // std::sort works on a copy taken first, because Ascending sorts the buffer it is given in place
  // and would leave nothing unsorted to compare with.
  Numbers expected = numbers;
  std::sort(expected.begin(), expected.end());
  NumberSort::Ascending(numbers.data(), numbers.size());
  ASSERT_EQ(numbers.size(), expected.size()) << what;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    // The sign is checked on its own because -0 == +0 holds, so the equality below would let a
    // flipped zero through. NaN equals nothing, itself included, so callers must keep it out of
    // the input.
    ASSERT_EQ(std::signbit(numbers[i]), std::signbit(expected[i])) << what << " at " << i;
    ASSERT_EQ(numbers[i], expected[i]) << what << " at " << i;
  }
}

TEST(NumberSort, SortsAsTheStandardSortDoes) {
  struct Case {
    const char* what;
    double (*make)(std::mt19937_64&);
  } cases[] = {
      {"whole numbers below 2^31",
       [](std::mt19937_64& r) { return static_cast<double>(r() % 2147483647); }},
      {"small whole numbers, many equal", [](std::mt19937_64& r) { return double(r() % 7); }},
      {"negative whole numbers, close together",
       [](std::mt19937_64& r) { return -1e12 - static_cast<double>(r() % 100000); }},
      {"whole numbers of a span past 32 bits",
       [](std::mt19937_64& r) {
         // With 2^40 = 1099511627776, the values run from -500000000000 to 599511627775, so the
         // offsets from the least one need up to 40 bits.
         return static_cast<double>(r() % (std::uint64_t{1} << 40)) - 5e11;
       }},
      {"whole numbers of a span of exactly 32 bits",
       [](std::mt19937_64& r) { return r() % 2 ? -2147483648.0 : 2147483647.0 + (r() % 2); }},
      {"whole numbers past 2^53",
       [](std::mt19937_64& r) { return 9007199254740992.0 + 2 * static_cast<double>(r() % 50); }},
      {"negative and positive fractions",
       [](std::mt19937_64& r) { return (static_cast<double>(r() % 2000001) - 1e6) / 1024; }},
      {"all magnitudes and both signs",
       [](std::mt19937_64& r) {
         std::uint64_t bits = r();
         double d;
         std::memcpy(&d, &bits, sizeof d);
         // NaN would break the ordering std::sort requires. -0 and +0 compare equal, so their
         // order after std::sort is open and the sign check could fail on a correct result. Both
         // become 1.5.
         return std::isnan(d) || (d == 0 && std::signbit(d)) ? 1.5 : d;
       }},
      {"extremes: infinities, zero, the least and greatest",
       [](std::mt19937_64& r) {
         constexpr double inf = std::numeric_limits<double>::infinity();
         constexpr double tiny = std::numeric_limits<double>::denorm_min();
         constexpr double max = std::numeric_limits<double>::max();
         // -0.0 is left out for the same reason as above. The modulus below must stay equal to the
         // number of picks.
         const double picks[] = {-inf, inf, 0.0, tiny, -tiny, max, -max, 1, -1};
         return picks[r() % 9];
       }},
      {"one value", [](std::mt19937_64&) { return 42.0; }},
  };
  const std::size_t sizes[] = {
      0,   1, 2, NumberSort::kRadixFrom - 1, NumberSort::kRadixFrom, NumberSort::kRadixFrom + 1,
      5000};
  for (const Case& c : cases) {
    for (std::size_t size : sizes) {
      // The seed depends on the size alone, so a failure repeats on each run; size 2, for example,
      // seeds with 69.
      std::mt19937_64 random(size * 31 + 7);
      Numbers numbers(size);
      for (double& d : numbers) d = c.make(random);
      ExpectSortedLikeStd(numbers, c.what);
    }
  }
}

TEST(NumberSort, SortedAndReversedInputs) {
  Numbers up(3000), down(3000);
  for (std::size_t i = 0; i < up.size(); ++i) {
    // The values run from -1500.25 to 1498.75 in steps of 1. The quarter is exact in binary and
    // keeps zero out, so negating them for the other input can't make a -0.
    up[i] = static_cast<double>(i) - 1500.25;
    down[i] = -up[i];
  }
  ExpectSortedLikeStd(up, "already sorted");
  ExpectSortedLikeStd(down, "reversed");
}

}  // namespace
}  // namespace Wendril::Core
