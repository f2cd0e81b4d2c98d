/*
 * Carries out exact whole-number arithmetic by handing the work to GMP, with each result built in
 * a fresh value so the operands stay unchanged. Text parsing, bit length and conversion to double
 * add their own steps where GMP's rules differ from those wanted here. Hashing and equality both
 * go by numeric value, so equal numbers hash alike.
 */
#include "Wendril.Core/Runtime/Values/BigInt.h"

#include <cmath>
#include <memory>

#include "Wendril.Core/Runtime/Values/TextHash.h"

namespace Wendril::Core {

BigInt BigInt::FromDouble(double value) {
  BigInt r;
  // Infinity and NaN have no integer form, so they leave the result at zero.
  if (std::isfinite(value)) mpz_set_d(r.z_, value);
  return r;
}

std::optional<BigInt> BigInt::Parse(std::u16string_view text) {
  std::size_t at = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == u'+' || text[0] == u'-')) {
    negative = text[0] == u'-';
    at = 1;
  }
  // Refuses an empty text and a lone sign.
  if (at == text.size()) return std::nullopt;
  std::string digits;
  digits.reserve(text.size() - at + 1);
  // Only a minus is copied, since mpz_set_str does not accept a leading plus.
  if (negative) digits.push_back('-');
  for (; at < text.size(); ++at) {
    const char16_t c = text[at];
    // Checked here because mpz_set_str would let white space through.
    if (c < u'0' || c > u'9') return std::nullopt;
    digits.push_back(static_cast<char>(c));
  }
  BigInt r;
  if (mpz_set_str(r.z_, digits.c_str(), 10) != 0) return std::nullopt;
  return r;
}

std::string BigInt::ToDecimal8() const {
  // The size leaves out the sign and the ending NUL, hence the 2, and may be one too large, so the
  // text is cut at its NUL below.
  std::string out(mpz_sizeinbase(z_, 10) + 2, '\0');
  mpz_get_str(out.data(), 10, z_);
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

std::u16string BigInt::ToDecimal() const {
  const std::string digits = ToDecimal8();
  return std::u16string(digits.begin(), digits.end());
}

std::size_t BigInt::BitLength() const noexcept {
  const int sign = Sign();
  if (sign == 0) return 0;
  if (sign > 0) return mpz_sizeinbase(z_, 2);
  // -n needs the bits of n - 1: -2^k fits in k bits plus the sign.
  mpz_t m;
  mpz_init(m);
  mpz_neg(m, z_);
  mpz_sub_ui(m, m, 1);
  // For -8, m is 7 and gives 3 bits; for -1, m is 0, which mpz_sizeinbase would count as 1.
  const std::size_t bits = mpz_sgn(m) == 0 ? 0 : mpz_sizeinbase(m, 2);
  mpz_clear(m);
  return bits;
}

double BigInt::ToDouble() const noexcept {
  const std::size_t bits = mpz_sizeinbase(z_, 2);
  if (Sign() == 0 || bits <= 53) return mpz_get_d(z_);
  // Keep 54 bits (one more than the mantissa) and note whether anything
  // nonzero lies below them, then round half to even by hand.
  const std::size_t shift = bits - 54;
  mpz_t top;
  mpz_init(top);
  mpz_tdiv_q_2exp(top, z_, shift);
  mpz_abs(top, top);
  const bool sticky = mpz_scan1(z_, 0) < shift;
  std::uint64_t m = mpz_get_ui(top);
  mpz_clear(top);
  const bool round_bit = (m & 1) != 0;
  m >>= 1;
  // 2^53 + 1 is a tie with m even, so it rounds down to 2^53; 2^53 + 3 is a tie with m odd, so it
  // rounds up to 2^53 + 4.
  if (round_bit && (sticky || (m & 1) != 0)) ++m;
  const double magnitude = std::ldexp(static_cast<double>(m), static_cast<int>(shift + 1));
  return Sign() < 0 ? -magnitude : magnitude;
}

std::size_t BigInt::Hash() const noexcept {
  // Starts from 6, 7 or 8 by sign, as the limbs hold only the magnitude and are the same for n and
  // -n.
  auto h = static_cast<std::uint64_t>(Sign()) + 7;
  const std::size_t limbs = mpz_size(z_);
  for (std::size_t i = 0; i < limbs; ++i) h = MixHash(h * 31 + mpz_getlimbn(z_, i));
  return static_cast<std::size_t>(h);
}

BigInt BigInt::operator+(const BigInt& o) const {
  BigInt r;
  mpz_add(r.z_, z_, o.z_);
  return r;
}

BigInt BigInt::operator-(const BigInt& o) const {
  BigInt r;
  mpz_sub(r.z_, z_, o.z_);
  return r;
}

BigInt BigInt::operator*(const BigInt& o) const {
  BigInt r;
  mpz_mul(r.z_, z_, o.z_);
  return r;
}

BigInt BigInt::operator-() const {
  BigInt r;
  mpz_neg(r.z_, z_);
  return r;
}

// The divisor must not be zero, and quotient and remainder must be two different objects. Dividing
// -7 by 2 gives -3 and -1.
void BigInt::DivRem(const BigInt& divisor, BigInt& quotient, BigInt& remainder) const {
  mpz_tdiv_qr(quotient.z_, remainder.z_, z_, divisor.z_);
}

BigInt BigInt::Pow(std::uint32_t exponent) const {
  BigInt r;
  mpz_pow_ui(r.z_, z_, exponent);
  return r;
}

bool BigIntObject::OwnEquals(const HeapObject& other) const {
  return other.Kind() == ValueKind::BigInt &&
         static_cast<const BigIntObject&>(other).value_ == value_;
}

}  // namespace Wendril::Core
