// Sorting plain numbers, for a list's ->sort() when every item is a number (no NaN and no -0,
// which the general order treats apart): equal numbers are then the same value, so any order
// of equals is the stable one. Big lists sort by the bits of their numbers, small ones by
// comparisons.
#pragma once

#include <cstddef>

namespace Wendril::Core::NumberSort {

// Past this many numbers the radix sort wins: below it the counting tables cost more than the
// comparisons they save.
constexpr std::size_t kRadixFrom = 256;

// Sorts `count` numbers (none NaN or -0) in ascending order, in place.
void Ascending(double* numbers, std::size_t count);

}  // namespace Wendril::Core::NumberSort
