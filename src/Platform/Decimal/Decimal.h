// A 128-bit decimal number: a 96-bit unsigned coefficient, a sign and a
// power-of-ten scale from 0 to 28, so amounts of money are exact. Results
// that do not fit are rounded to the nearest representable decimal (halves
// to even); a magnitude past 2^96 - 1 at scale 0 is an overflow.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Wendril::Platform {

// Raised when a result lies beyond the decimal range.
class DecimalOverflow : public std::overflow_error {
 public:
  DecimalOverflow() : std::overflow_error("decimal overflow") {}
};

class Decimal {
 public:
  static constexpr int kMaxScale = 28;

  Decimal() = default;
  static Decimal FromInt(std::int64_t value);
  // Exactly `coefficient` x 10^-scale; none when it does not fit.
  static std::optional<Decimal> Make(bool negative, unsigned __int128 coefficient, int scale);
  // Digits with an optional "-" and one ".", read exactly; none when the text
  // is malformed or the number does not fit without rounding.
  static std::optional<Decimal> Parse(std::string_view text);
  // As `Parse`, but also an exponent ("1.5E-07") and excess digits rounded.
  static std::optional<Decimal> ParseFloat(std::string_view text);
  // The double kept to 15 significant digits; none when not finite or out of range.
  static std::optional<Decimal> FromDouble(double value);

  bool Negative() const { return negative_; }
  unsigned __int128 Coefficient() const { return coefficient_; }
  int Scale() const { return scale_; }
  bool IsZero() const { return coefficient_ == 0; }

  double ToDouble() const;
  // The value as written with its own scale ("9.50" keeps its zero).
  std::string ToString() const;
  // Rounded to `digits` decimals, halves away from zero.
  Decimal Round(int digits) const;
  // The largest whole number not above the value.
  Decimal Floor() const;
  Decimal Negate() const;
  // Without trailing zeros after the point.
  Decimal Trimmed() const;

  // -1, 0 or 1; scale does not matter (9.5 equals 9.50).
  static int Compare(const Decimal& a, const Decimal& b);
  bool operator==(const Decimal& o) const { return Compare(*this, o) == 0; }

  // These raise `DecimalOverflow` beyond the range; Divide raises
  // std::domain_error for a zero divisor.
  static Decimal Add(const Decimal& a, const Decimal& b);
  static Decimal Subtract(const Decimal& a, const Decimal& b);
  static Decimal Multiply(const Decimal& a, const Decimal& b);
  static Decimal Divide(const Decimal& a, const Decimal& b);

 private:
  bool negative_ = false;
  unsigned __int128 coefficient_ = 0;
  int scale_ = 0;
};

}  // namespace Wendril::Platform
