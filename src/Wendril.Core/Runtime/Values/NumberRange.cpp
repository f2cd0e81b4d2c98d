/*
 * Counts a stepped range's items, absorbing rounding in the division, then fits the count to a
 * 32-bit loop.
 */
#include "Wendril.Core/Runtime/Values/NumberRange.h"

#include <algorithm>
#include <cmath>

#include "Wendril.Core/Runtime/Values/NumberCast.h"

namespace Wendril::Core {

namespace {

// Relative slack for the division (to - from) / step: 0..1 step 0.1 computes
// 9.999999999999998 or 10.000000000000002 items, both meant as 10.
constexpr double kTolerance = 1e-12;

}  // namespace

double NumberRange::CountOf(double from, double to, double step, bool inclusive) noexcept {
  const double n = (to - from) / step;
  // The slack pulls 10.000000000000002 just under 10, so ceil gives 10 items, not 11.
  if (!inclusive) return std::ceil(n - std::fabs(n) * kTolerance);
  if (n < -std::fabs(n) * kTolerance) return 0;
  return std::floor(n + std::max(1.0, std::fabs(n)) * kTolerance) + 1;
}

std::int32_t NumberRange::LoopCount(double from, double to, double step, bool inclusive) noexcept {
  if (step == 0) return -1;
  const double count = CountOf(from, to, step, inclusive);
  if (std::isnan(count) || count > 2147483647.0) return -1;
  // Only an exclusive range gets here below zero: 5 to 0 by 1 counts -5.
  if (count < 0) return 0;
  return ClampTruncate<std::int32_t>(count);
}

}  // namespace Wendril::Core
