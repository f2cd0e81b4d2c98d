// An arbitrary-precision signed integer over GMP, and `BigIntObject`, the
// heap value that holds one. Script numbers only become big whole numbers
// beyond 2^53 (see WholeNumbers); this header is for the code that works on them.
#pragma once

#include <gmp.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/HeapObject.h"

namespace Wendril::Core {

class BigInt {
 public:
  BigInt() { mpz_init(z_); }
  explicit BigInt(long value) { mpz_init_set_si(z_, value); }
  // The float's integer part, exactly (callers pass whole floats).
  static BigInt FromDouble(double value);
  BigInt(const BigInt& o) { mpz_init_set(z_, o.z_); }
  BigInt(BigInt&& o) noexcept {
    mpz_init(z_);
    mpz_swap(z_, o.z_);
  }
  BigInt& operator=(const BigInt& o) {
    if (this != &o) mpz_set(z_, o.z_);
    return *this;
  }
  BigInt& operator=(BigInt&& o) noexcept {
    mpz_swap(z_, o.z_);
    return *this;
  }
  ~BigInt() { mpz_clear(z_); }

  // Decimal digits with an optional leading sign and nothing else.
  static std::optional<BigInt> Parse(std::u16string_view text);
  std::u16string ToDecimal() const;
  std::string ToDecimal8() const;

  int Sign() const noexcept { return mpz_sgn(z_); }
  bool IsZero() const noexcept { return Sign() == 0; }
  // Length of the shortest two's-complement form without the sign bit:
  // 2^n has n + 1 bits, -2^n has n.
  std::size_t BitLength() const noexcept;
  // The nearest float, ties to even (GMP's own conversion truncates).
  double ToDouble() const noexcept;
  int Compare(const BigInt& o) const noexcept { return mpz_cmp(z_, o.z_); }
  int CompareAbs(const BigInt& o) const noexcept { return mpz_cmpabs(z_, o.z_); }
  bool operator==(const BigInt& o) const noexcept { return Compare(o) == 0; }
  std::size_t Hash() const noexcept;

  BigInt operator+(const BigInt& o) const;
  BigInt operator-(const BigInt& o) const;
  BigInt operator*(const BigInt& o) const;
  BigInt operator-() const;
  // Truncated division: quotient toward zero, remainder with the sign of this.
  void DivRem(const BigInt& divisor, BigInt& quotient, BigInt& remainder) const;
  BigInt Pow(std::uint32_t exponent) const;

  mpz_srcptr Raw() const noexcept { return z_; }
  mpz_ptr Raw() noexcept { return z_; }

 private:
  mpz_t z_;
};

// A big whole number as a script value; never changes once built.
class BigIntObject final : public HeapObject {
 public:
  explicit BigIntObject(BigInt value) noexcept
      : HeapObject(ValueKind::BigInt), value_(std::move(value)) {}
  const BigInt& Get() const noexcept { return value_; }

  std::u16string OwnText() const override { return value_.ToDecimal(); }
  bool OwnEquals(const HeapObject& other) const override;
  std::size_t OwnHash() const override { return value_.Hash(); }
  std::u16string_view ClassName() const override { return u"number"; }

 private:
  const BigInt value_;
};

}  // namespace Wendril::Core
