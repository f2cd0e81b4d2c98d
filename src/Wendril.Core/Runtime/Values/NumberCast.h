// The one checked way from a 64-bit float to an integer: a plain cast of NaN
// or an out-of-range float is undefined behaviour in C++, so every such
// conversion in the system goes through these.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>

namespace Wendril::Core {

// The float truncated toward zero, or none when it is NaN or the truncated
// value does not fit the integer type.
template <std::integral Int>
std::optional<Int> TryTruncate(double value) noexcept {
  if (std::isnan(value)) return std::nullopt;
  const double t = std::trunc(value);
  // The bounds are powers of two, so they and the comparisons are exact.
  if constexpr (std::numeric_limits<Int>::is_signed) {
    constexpr auto low = static_cast<double>(std::numeric_limits<Int>::min());
    if (t < low || t >= -low) return std::nullopt;
  } else {
    constexpr double top = 2.0 * static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1);
    if (t < 0 || t >= top) return std::nullopt;
  }
  return static_cast<Int>(t);
}

// The float truncated toward zero and clamped to the integer type; NaN is 0.
template <std::integral Int>
Int ClampTruncate(double value) noexcept {
  if (std::isnan(value)) return 0;
  if (auto v = TryTruncate<Int>(value)) return *v;
  return value < 0 ? std::numeric_limits<Int>::min() : std::numeric_limits<Int>::max();
}

}  // namespace Wendril::Core
