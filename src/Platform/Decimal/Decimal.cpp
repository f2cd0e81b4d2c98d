/*
 * Implements decimal numbers held as a sign, a coefficient below 2^96 and a scale from 0 to 28, so
 * 12.50 is coefficient 1250 with scale 2. Sums, products, quotients and float texts are first
 * worked out in GMP integers, which can't overflow, and then go through Fit, which rounds them
 * back into that range or throws DecimalOverflow. Parse and Make refuse what doesn't fit instead
 * of rounding it. Zero never carries a minus sign in a result built here, and each operation
 * returns a new value and leaves its operands unchanged.
 */
#include "Platform/Decimal/Decimal.h"

#include <gmp.h>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace Wendril::Platform {

namespace {

using U128 = unsigned __int128;

// The first coefficient that no longer fits, 79228162514264337593543950336. Every 28-digit number
// lies below it, but only some 29-digit ones do.
const U128 kLimit = static_cast<U128>(1) << 96;

// An mpz that frees itself.
struct Big {
  // Copying is deleted because two owners of one mpz_t would clear the same memory twice.
  mpz_t z;
  Big() { mpz_init(z); }
  ~Big() { mpz_clear(z); }
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
};

// GMP takes an unsigned long at a time, so the high 64 bits go in first, are shifted up, and the
// low 64 bits are added.
void SetU128(mpz_t z, U128 v) {
  mpz_set_ui(z, static_cast<unsigned long>(v >> 64));
  mpz_mul_2exp(z, z, 64);
  mpz_add_ui(z, z, static_cast<unsigned long>(static_cast<std::uint64_t>(v)));
}

// Expects 0 <= z < 2^128, since higher bits would be lost. Fit calls it only once the quotient is
// below 2^96.
U128 GetU128(const mpz_t z) {
  Big high, low;
  mpz_fdiv_q_2exp(high.z, z, 64);
  mpz_fdiv_r_2exp(low.z, z, 64);
  return (static_cast<U128>(mpz_get_ui(high.z)) << 64) | mpz_get_ui(low.z);
}

void Signed(mpz_t z, const Decimal& d) {
  SetU128(z, d.Coefficient());
  if (d.Negative()) mpz_neg(z, z);
}

void Pow10(mpz_t z, unsigned long n) { mpz_ui_pow_ui(z, 10, n); }

// value = c x 10^-scale (signed c), with `sticky` telling that nonzero digits
// were already dropped below it. Rounds, halves to even, to the largest scale
// at most 28 whose coefficient fits in 96 bits.
Decimal Fit(mpz_t c, long scale, bool sticky) {
  // Works on the magnitude and puts the sign back at the end, so rounding treats both signs alike.
  // For example, 2^96 with scale 1 is too large, so one digit is dropped: the remainder 6 is over
  // half of 10, and the result is 7922816251426433759354395034 with scale 0.
  Big magnitude, limit, p, q, r, twice;
  bool negative = mpz_sgn(c) < 0;
  mpz_abs(magnitude.z, c);
  SetU128(limit.z, kLimit);
  // A negative scale means trailing zeros, which are multiplied in because a stored scale can't be
  // below 0.
  if (scale < 0) {
    Pow10(p.z, static_cast<unsigned long>(-scale));
    mpz_mul(magnitude.z, magnitude.z, p.z);
    scale = 0;
  }
  long drop = scale > Decimal::kMaxScale ? scale - Decimal::kMaxScale : 0;
  // Each pass divides the full magnitude again rather than the last quotient, so digits are
  // rounded once and not twice. The size test comes after rounding up, since the added 1 can
  // itself reach the limit.
  while (true) {
    // With every fraction digit gone, dropping more would change the whole part, so the value is
    // too large.
    if (drop > scale) throw DecimalOverflow();
    Pow10(p.z, static_cast<unsigned long>(drop));
    mpz_tdiv_qr(q.z, r.z, magnitude.z, p.z);
    if (drop > 0 || sticky) {
      mpz_mul_2exp(twice.z, r.z, 1);
      int c2 = mpz_cmp(twice.z, p.z);
      // An exact half goes to the even neighbour, unless sticky digits below it show that the
      // value is really above half.
      bool up = c2 > 0 || (c2 == 0 && (sticky || mpz_odd_p(q.z)));
      if (drop == 0) up = false;  // nothing dropped here; the sticky digits were below half
      if (up) mpz_add_ui(q.z, q.z, 1);
    }
    if (mpz_cmp(q.z, limit.z) < 0) break;
    ++drop;
  }
  // Make can't refuse here: the quotient is below the limit, and drop leaves a scale from 0 to 28.
  // A negative value that rounds to zero loses its sign.
  auto made =
      Decimal::Make(negative && mpz_sgn(q.z) != 0, GetU128(q.z), static_cast<int>(scale - drop));
  return *made;
}

}  // namespace

Decimal Decimal::FromInt(std::int64_t value) {
  Decimal d;
  d.negative_ = value < 0;
  // Adding 1 before negating keeps the smallest int64 from overflowing; the 1 is given back in the
  // unsigned type.
  d.coefficient_ = value < 0 ? static_cast<U128>(-(value + 1)) + 1 : static_cast<U128>(value);
  return d;
}

std::optional<Decimal> Decimal::Make(bool negative, U128 coefficient, int scale) {
  if (coefficient >= kLimit || scale < 0 || scale > kMaxScale) return std::nullopt;
  Decimal d;
  d.negative_ = negative && coefficient != 0;
  d.coefficient_ = coefficient;
  d.scale_ = scale;
  return d;
}

// Reads an optional minus, digits and at most one point, and keeps trailing zeros: "1.50" gives
// 150 with scale 2. A plus sign, an exponent or more than 28 fraction digits are refused.
std::optional<Decimal> Decimal::Parse(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  U128 c = 0;
  // -1 means no point has been seen; from the point on, scale counts the fraction digits.
  int scale = -1;
  bool digits = false;
  for (char ch : text) {
    if (ch == '.') {
      if (scale >= 0) return std::nullopt;
      scale = 0;
      continue;
    }
    if (ch < '0' || ch > '9') return std::nullopt;
    digits = true;
    c = c * 10 + static_cast<unsigned>(ch - '0');
    // Testing after each digit keeps c below 2^96, so the next multiplication by 10 can't overflow
    // 128 bits.
    if (c >= kLimit) return std::nullopt;
    if (scale >= 0 && ++scale > kMaxScale) return std::nullopt;
  }
  if (!digits) return std::nullopt;
  return Make(negative, c, scale < 0 ? 0 : scale);
}

// Unlike Parse, takes a plus sign and an exponent, and rounds surplus digits through Fit. "1.25e1"
// collects 125 with scale 2, and the exponent lowers the scale to 1, giving 12.5.
std::optional<Decimal> Decimal::ParseFloat(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  long exponent = 0;
  if (std::size_t e = text.find_first_of("eE"); e != std::string_view::npos) {
    std::string_view exp = text.substr(e + 1);
    // from_chars reads a minus sign but not a plus, so the plus is removed first.
    if (!exp.empty() && exp.front() == '+') exp.remove_prefix(1);
    auto [end, ec] = std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
    if (ec != std::errc() || end != exp.data() + exp.size()) return std::nullopt;
    text = text.substr(0, e);
    // This bound also limits the powers of ten that Fit has to build.
    if (exponent > 100 || exponent < -100) return std::nullopt;
  }
  Big c;
  long scale = 0;
  bool point = false, digits = false;
  for (char ch : text) {
    if (ch == '.') {
      if (point) return std::nullopt;
      point = true;
      continue;
    }
    if (ch < '0' || ch > '9') return std::nullopt;
    digits = true;
    mpz_mul_ui(c.z, c.z, 10);
    mpz_add_ui(c.z, c.z, static_cast<unsigned long>(ch - '0'));
    if (point) ++scale;
  }
  if (!digits || text.size() > 200) return std::nullopt;
  if (negative) mpz_neg(c.z, c.z);
  try {
    return Fit(c.z, scale - exponent, false);
  } catch (const DecimalOverflow&) {
    return std::nullopt;
  }
}

std::optional<Decimal> Decimal::FromDouble(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  if (value == 0) return Decimal();
  char buffer[40];
  // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 3.00000000000000e-01 and
  // trims to 0.3. Infinity, NaN and values outside ParseFloat's range give no result.
  std::snprintf(buffer, sizeof buffer, "%.14e", value);
  std::optional<Decimal> d = ParseFloat(buffer);
  if (!d) return std::nullopt;
  return d->Trimmed();
}

// Reading the exact text back rounds to a double only once.
double Decimal::ToDouble() const {
  std::string text = ToString();
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Zeros are put in front until a digit stands before the point: 5 with scale 2 becomes "005", then
// "0.05".
std::string Decimal::ToString() const {
  std::string digits;
  U128 c = coefficient_;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(c % 10)));
    c /= 10;
  } while (c);
  while (static_cast<int>(digits.size()) <= scale_) digits.insert(digits.begin(), '0');
  if (scale_ > 0) digits.insert(digits.end() - scale_, '.');
  return negative_ ? "-" + digits : digits;
}

// Rounds halves away from zero, unlike Fit: 2.5 becomes 3 and -2.5 becomes -3. A value that
// already has no more than the asked digits comes back as it is, without padding zeros.
Decimal Decimal::Round(int digits) const {
  if (digits >= scale_) return *this;
  U128 p = 1;
  for (int i = digits; i < scale_; ++i) p *= 10;
  U128 q = coefficient_ / p, r = coefficient_ % p;
  if (r * 2 >= p) ++q;
  Decimal d;
  d.coefficient_ = q;
  d.scale_ = digits;
  d.negative_ = negative_ && q != 0;
  return d;
}

Decimal Decimal::Floor() const {
  U128 p = 1;
  for (int i = 0; i < scale_; ++i) p *= 10;
  U128 q = coefficient_ / p;
  bool fraction = coefficient_ % p != 0;
  // Dividing the coefficient cuts towards zero, so a negative value with a fraction needs one
  // more: -1.2 gives 1, then -2.
  if (negative_ && fraction) ++q;
  Decimal d;
  d.coefficient_ = q;
  d.negative_ = negative_ && q != 0;
  return d;
}

Decimal Decimal::Negate() const {
  Decimal d = *this;
  d.negative_ = !negative_ && coefficient_ != 0;
  return d;
}

Decimal Decimal::Trimmed() const {
  Decimal d = *this;
  while (d.scale_ > 0 && d.coefficient_ % 10 == 0) {
    d.coefficient_ /= 10;
    --d.scale_;
  }
  return d;
}

// Brings both to the larger scale as big integers, so nothing is rounded and 1.5 equals 1.50.
int Decimal::Compare(const Decimal& a, const Decimal& b) {
  Big x, y;
  Signed(x.z, a);
  Signed(y.z, b);
  Big p;
  if (a.scale_ < b.scale_) {
    Pow10(p.z, static_cast<unsigned long>(b.scale_ - a.scale_));
    mpz_mul(x.z, x.z, p.z);
  } else if (b.scale_ < a.scale_) {
    Pow10(p.z, static_cast<unsigned long>(a.scale_ - b.scale_));
    mpz_mul(y.z, y.z, p.z);
  }
  int c = mpz_cmp(x.z, y.z);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The sum is exact at the larger scale; only Fit may then round it or throw.
Decimal Decimal::Add(const Decimal& a, const Decimal& b) {
  Big x, y, p;
  Signed(x.z, a);
  Signed(y.z, b);
  int scale = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
  Pow10(p.z, static_cast<unsigned long>(scale - a.scale_));
  mpz_mul(x.z, x.z, p.z);
  Pow10(p.z, static_cast<unsigned long>(scale - b.scale_));
  mpz_mul(y.z, y.z, p.z);
  mpz_add(x.z, x.z, y.z);
  return Fit(x.z, scale, false);
}

Decimal Decimal::Subtract(const Decimal& a, const Decimal& b) { return Add(a, b.Negate()); }

Decimal Decimal::Multiply(const Decimal& a, const Decimal& b) {
  Big x, y;
  Signed(x.z, a);
  Signed(y.z, b);
  mpz_mul(x.z, x.z, y.z);
  // The scales add up to as much as 56, which Fit brings back to 28 or less.
  return Fit(x.z, a.scale_ + b.scale_, false);
}

Decimal Decimal::Divide(const Decimal& a, const Decimal& b) {
  if (b.IsZero()) throw std::domain_error("division by zero");
  // Enough digits past the 28th that the rounding of the last one is right;
  // the remainder says whether anything was dropped below them.
  constexpr long kExtra = 60;
  Big x, y, p, q, r;
  Signed(x.z, a);
  Signed(y.z, b);
  // Raising a by b's scale as well cancels that scale, so the quotient has scale 60 plus a's. For
  // 1 / 4 it is 25 followed by 58 zeros, which Fit cuts to scale 28 and Trimmed to 0.25.
  Pow10(p.z, static_cast<unsigned long>(kExtra + b.scale_));
  mpz_mul(x.z, x.z, p.z);
  mpz_tdiv_qr(q.z, r.z, x.z, y.z);
  return Fit(q.z, kExtra + a.scale_, mpz_sgn(r.z) != 0).Trimmed();
}

}  // namespace Wendril::Platform
