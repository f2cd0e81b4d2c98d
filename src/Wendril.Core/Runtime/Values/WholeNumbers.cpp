/*
 * Computes script arithmetic as a float first and redoes it in integers when the float may have
 * lost digits or an operand is already a big whole number. ApplyAny tries the float rule, then
 * TryExact, then falls back to floats when TryExact answers false. TryExact itself picks between
 * 128-bit arithmetic for operands within 64 bits and big integers for the rest. Both routes end in
 * a settling step that turns results up to 2^53 back into floats, so equal whole numbers share one
 * representation. No state is kept between calls beyond a constant.
 */
#include "Wendril.Core/Runtime/Values/WholeNumbers.h"

#include <cmath>
#include <cstdint>

#include "Wendril.Core/Runtime/Values/BigInt.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core::WholeNumbers {

namespace {

// 2^53, held once as a big integer.
const BigInt& Two53() {
  static const BigInt two53 = BigInt(2).Pow(53);
  return two53;
}

[[noreturn]] void RaiseLimit() { throw WendrilException(LimitMessage(), u"Limit"); }

// Says which operators keep the float result when both operands are floats, whatever its size. A
// big whole number on either side still takes these operators through the exact path.
bool IsFloatOnlyOperator(ArithOp op) {
  switch (op) {
    case ArithOp::Remainder:
    case ArithOp::Modulo:
    case ArithOp::FloorDivide:
    case ArithOp::Divide:
      return true;
    case ArithOp::Add:
    case ArithOp::Subtract:
    case ArithOp::Multiply:
    case ArithOp::Power:
      return false;
  }
  return true;
}

// A whole float or a big whole number within 64 bits, as a 64-bit integer: what the 128-bit
// path below takes.
bool TrySmall(const Value& value, std::int64_t& out) {
  if (value.IsNumber()) {
    const double d = value.AsNumber();
    // 2^63 itself is past the range; NaN fails the compare.
    if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
    // The range check must come first, since converting an out-of-range double to an integer is
    // undefined. The cast drops any fraction, so 2.5 becomes 2 and the comparison back rejects it.
    out = static_cast<std::int64_t>(d);
    return static_cast<double>(out) == d;
  }
  if (!value.IsBigInt()) return false;
  mpz_srcptr z = value.As<BigIntObject>()->Get().Raw();
  if (!mpz_fits_slong_p(z)) return false;
  out = mpz_get_si(z);
  return true;
}

// The normal form of an exact result of at most 127 bits.
Value SettleWide(__int128 number) {
  // Both bounds are inclusive, as in Settle: 2^53 stays a float, while 2^53 + 1 becomes a big
  // integer.
  if (number >= -static_cast<__int128>(kExactLimit) &&
      number <= static_cast<__int128>(kExactLimit)) {
    return Value::Number(static_cast<double>(static_cast<std::int64_t>(number)));
  }
  const bool negative = number < 0;
  const auto magnitude = static_cast<unsigned __int128>(negative ? -number : number);
  const std::uint64_t limbs[2] = {static_cast<std::uint64_t>(magnitude),
                                  static_cast<std::uint64_t>(magnitude >> 64)};
  BigInt big;
  // The two words go in least significant first, matching the order of limbs. The import reads a
  // magnitude without a sign, so a negative number is negated afterwards.
  mpz_import(big.Raw(), 2, -1, sizeof(std::uint64_t), 0, 0, limbs);
  if (negative) mpz_neg(big.Raw(), big.Raw());
  return Value::Object(MakeRef<BigIntObject>(std::move(big)));
}

// TryExact's rules on operands within 64 bits, whose sums, products and quotients fit 128 bits:
// no big integer is made but the result's. False where TryExact answers false; the power is
// left to it.
bool TryExactSmall(ArithOp op, std::int64_t a, std::int64_t b, bool& exact, Value& result) {
  // Widening before the arithmetic is what prevents overflow: the largest product, (-2^63) *
  // (-2^63) = 2^126, still fits.
  const __int128 x = a, y = b;
  exact = true;
  switch (op) {
    case ArithOp::Add:
      result = SettleWide(x + y);
      return true;
    case ArithOp::Subtract:
      result = SettleWide(x - y);
      return true;
    case ArithOp::Multiply:
      result = SettleWide(x * y);
      return true;
    case ArithOp::Power:
      return false;
    case ArithOp::Divide:
    case ArithOp::Remainder:
    case ArithOp::Modulo:
    case ArithOp::FloorDivide:
      break;
  }
  if (y == 0) {
    // The return value says the case was handled here, while exact carries TryExact's answer. A
    // zero divisor is thus settled without trying big integers, and the float rule decides the
    // result.
    exact = false;
    return true;
  }
  // Truncated, as the big integers' division is.
  __int128 q = x / y, rem = x % y;
  // Modulo and floor division follow the divisor's sign, so a truncated result needs a correction
  // when the remainder's sign differs. For -7 and 2, q is -3 and rem is -1; the corrected modulo
  // is 1 and the floor quotient -4.
  const bool other_sign = rem != 0 && (rem < 0) != (y < 0);
  switch (op) {
    case ArithOp::Divide:
      exact = rem == 0;
      if (exact) result = SettleWide(q);
      return true;
    case ArithOp::Remainder:
      result = SettleWide(rem);
      return true;
    case ArithOp::Modulo:
      result = SettleWide(other_sign ? rem + y : rem);
      return true;
    case ArithOp::FloorDivide:
      result = SettleWide(other_sign ? q - 1 : q);
      return true;
    case ArithOp::Add:
    case ArithOp::Subtract:
    case ArithOp::Multiply:
    case ArithOp::Power:
      break;
  }
  return false;
}

}  // namespace

// The limit is spelled out as fixed text, so it has to be changed together with kMaxBits.
std::u16string LimitMessage() {
  // The group separator is the invariant one; numbers in messages never vary by culture here.
  return u"The whole number has grown past 100,000 bits (about 30,000 digits), more than "
         u"Wendril keeps.";
}

std::optional<ArithOp> OperatorOf(std::u16string_view op) {
  if (op == u"+") return ArithOp::Add;
  if (op == u"-") return ArithOp::Subtract;
  if (op == u"*") return ArithOp::Multiply;
  if (op == u"/") return ArithOp::Divide;
  if (op == u"%") return ArithOp::Remainder;
  if (op == u"%%") return ArithOp::Modulo;
  if (op == u"**") return ArithOp::Power;
  if (op == u"~/") return ArithOp::FloorDivide;
  return std::nullopt;
}

bool TryWhole(const Value& value, BigInt& whole) {
  const Value& v = Values::Unwrap(value);
  if (v.IsBigInt()) {
    whole = v.As<BigIntObject>()->Get();
    return true;
  }
  if (!v.IsNumber()) return false;
  const double d = v.AsNumber();
  // NaN and the infinities have no integer value and are refused before the conversion.
  if (!std::isfinite(d) || d != std::floor(d)) return false;
  whole = BigInt::FromDouble(d);
  return true;
}

Value Settle(const BigInt& number) {
  if (number.CompareAbs(Two53()) <= 0) return Value::Number(number.ToDouble());
  if (number.BitLength() > kMaxBits) RaiseLimit();
  return Value::Object(MakeRef<BigIntObject>(number));
}

double FloatApply(ArithOp op, double a, double b) {
  switch (op) {
    case ArithOp::Add:
      return a + b;
    case ArithOp::Subtract:
      return a - b;
    case ArithOp::Multiply:
      return a * b;
    case ArithOp::Divide:
      return a / b;
    case ArithOp::Remainder:
      return std::fmod(a, b);
    // The same sign correction as in the integer paths: fmod(-7, 2) is -1, which becomes 1.
    case ArithOp::Modulo: {
      const double r = std::fmod(a, b);
      return (r != 0 && (r < 0) != (b < 0)) ? r + b : r;
    }
    case ArithOp::Power:
      return std::pow(a, b);
    case ArithOp::FloorDivide:
      return std::floor(a / b);
  }
  return a / b;
}

// On false, result is left untouched and the caller uses float arithmetic. A result past the size
// limit raises the Limit error instead of answering false.
bool TryExact(ArithOp op, const Value& left, const Value& right, Value& result) {
  const Value& l = Values::Unwrap(left);
  const Value& r = Values::Unwrap(right);
  if (!l.IsNumeric() || !r.IsNumeric()) return false;
  if (l.IsNumber() && r.IsNumber()) {
    if (IsFloatOnlyOperator(op)) return false;
    // A float of exactly 2^53 counts as inexact because it may be rounded: 9007199254740992 + 1
    // gives 9007199254740992 as a float, and the exact path yields 9007199254740993. An overflow
    // to infinity, as in 1e308 * 10, also goes on to the exact path.
    if (!Inexact(FloatApply(op, l.AsNumber(), r.AsNumber()))) return false;
  }
  if (std::int64_t x, y; TrySmall(l, x) && TrySmall(r, y)) {
    if (bool exact; TryExactSmall(op, x, y, exact, result)) return exact;
  }
  BigInt a, b;
  if (!TryWhole(l, a) || !TryWhole(r, b)) return false;
  switch (op) {
    case ArithOp::Add:
      result = Settle(a + b);
      return true;
    case ArithOp::Subtract:
      result = Settle(a - b);
      return true;
    case ArithOp::Multiply:
      // A product of nonzero numbers has at least the sum of their bit lengths less one, so a sum
      // of 100,002 means at least 100,001 bits. Raising here avoids building it.
      if (a.BitLength() + b.BitLength() > kMaxBits + 1) RaiseLimit();
      result = Settle(a * b);
      return true;
    case ArithOp::Divide: {
      if (b.IsZero()) return false;
      BigInt q, rem;
      a.DivRem(b, q, rem);
      if (!rem.IsZero()) return false;
      result = Settle(q);
      return true;
    }
    case ArithOp::Remainder: {
      if (b.IsZero()) return false;
      BigInt q, rem;
      a.DivRem(b, q, rem);
      result = Settle(rem);
      return true;
    }
    case ArithOp::Modulo: {
      if (b.IsZero()) return false;
      BigInt q, rem;
      a.DivRem(b, q, rem);
      if (!rem.IsZero() && rem.Sign() != b.Sign()) rem = rem + b;
      result = Settle(rem);
      return true;
    }
    case ArithOp::Power: {
      // A negative exponent is left to the float rule. The upper bound also keeps the later
      // narrowing to 32 bits lossless.
      if (b.Sign() < 0 || b.Compare(BigInt(2147483647L)) > 0) return false;
      // |a|^b has more than (bits of |a| - 1) * b bits: past the limit for
      // sure before anything is built. Below that the power takes at most
      // twice the limit's bits, and Settle checks its exact length.
      const double exponent = b.ToDouble();
      const double bits = a.IsZero() ? 0 : static_cast<double>(mpz_sizeinbase(a.Raw(), 2));
      // Bases 0, 1 and -1 have at most one bit and never grow, so they skip the check. 2 ** 100000
      // passes it with exactly 100,000, and Settle then rejects the 100,001-bit result.
      if (bits > 1 && (bits - 1) * exponent > static_cast<double>(kMaxBits)) RaiseLimit();
      result = Settle(a.Pow(static_cast<std::uint32_t>(mpz_get_ui(b.Raw()))));
      return true;
    }
    case ArithOp::FloorDivide: {
      if (b.IsZero()) return false;
      BigInt q, rem;
      a.DivRem(b, q, rem);
      if (!rem.IsZero() && rem.Sign() != b.Sign()) q = q - BigInt(1);
      result = Settle(q);
      return true;
    }
  }
  return false;
}

bool TryExact(std::u16string_view op, const Value& left, const Value& right, Value& result) {
  const std::optional<ArithOp> known = OperatorOf(op);
  return known && TryExact(*known, left, right, result);
}

Value ApplyAny(ArithOp op, const Value& left, const Value& right, std::u16string_view what) {
  if (left.IsNumber() && right.IsNumber()) {
    const double r = FloatApply(op, left.AsNumber(), right.AsNumber());
    if (IsFloatOnlyOperator(op) || !Inexact(r)) return Value::Number(r);
  }
  Value exact;
  if (TryExact(op, left, right, exact)) return exact;
  // The left operand is converted first, so its Type error wins when neither side is a number.
  const double a = Values::ToNumber(left, what);
  const double b = Values::ToNumber(right, what);
  return Value::Number(FloatApply(op, a, b));
}

Value Apply(std::u16string_view op, const Value& left, const Value& right,
            std::u16string_view what) {
  const std::optional<ArithOp> known = OperatorOf(op);
  if (known) return Apply(*known, left, right, what);
  // Any other operator text takes the quotient, as the float rule says.
  const double a = Values::ToNumber(left, what);
  const double b = Values::ToNumber(right, what);
  return Value::Number(a / b);
}

bool TryParseBig(std::u16string_view text, Value& result) {
  std::u16string digits;
  digits.reserve(text.size());
  for (char16_t c : text) {
    if (c != u'_') digits.push_back(c);
  }
  // Up to 15 characters every whole number is exact as a float.
  if (digits.size() <= 15) return false;
  std::optional<BigInt> n = BigInt::Parse(digits);
  if (!n) return false;
  // A 16-digit text can still be within 2^53: 9007199254740992 answers false, while
  // 9_007_199_254_740_993 gives a big whole number.
  if (n->CompareAbs(Two53()) <= 0) return false;
  result = Settle(*n);
  return true;
}

}  // namespace Wendril::Core::WholeNumbers
