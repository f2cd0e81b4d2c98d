// Exact arithmetic on whole numbers beyond 2^53 and the normal form of script
// numbers: a whole number of magnitude up to 2^53 is always a float, only a
// larger one is a big whole number, and none grows past 100,000 bits. The
// interpreter and the body compiler call `Apply` for the arithmetic operators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class BigInt;

// The arithmetic operators: + - * / % %% ** ~/
enum class ArithOp : std::uint8_t {
  Add,
  Subtract,
  Multiply,
  Divide,
  Remainder,
  Modulo,
  Power,
  FloorDivide
};

namespace WholeNumbers {

// About 30,000 decimal digits: enough for any script's exact arithmetic,
// small enough that no product or power can exhaust memory.
inline constexpr std::size_t kMaxBits = 100'000;
// 2^53, the largest magnitude up to which every whole number is a float.
inline constexpr double kExactLimit = 9007199254740992.0;

// The operator of a text such as "%%", or none.
std::optional<ArithOp> OperatorOf(std::u16string_view op);

// A big whole number, or a finite float without fraction, as an exact integer.
bool TryWhole(const Value& value, BigInt& whole);
// The normal form; raises the Limit error past kMaxBits.
Value Settle(const BigInt& number);
// The magnitude is 2^53 or more: the float may have lost digits.
inline bool Inexact(double number) { return !(number > -kExactLimit && number < kExactLimit); }
// Exact integer arithmetic when it is needed and possible.
bool TryExact(ArithOp op, const Value& left, const Value& right, Value& result);
bool TryExact(std::u16string_view op, const Value& left, const Value& right, Value& result);
// The operators on numbers: TryExact, else float arithmetic. A non-number
// operand raises the Type error of Values::ToNumber.
Value ApplyAny(ArithOp op, const Value& left, const Value& right, std::u16string_view what);
inline Value Apply(ArithOp op, const Value& left, const Value& right, std::u16string_view what) {
  // Two floats whose sum, difference or product stays below 2^53, and every
  // quotient of two floats, never touch a big integer.
  if (left.IsNumber() && right.IsNumber()) {
    const double a = left.AsNumber(), b = right.AsNumber();
    double r;
    if (op == ArithOp::Add) {
      r = a + b;
    } else if (op == ArithOp::Subtract) {
      r = a - b;
    } else if (op == ArithOp::Multiply) {
      r = a * b;
    } else if (op == ArithOp::Divide) {
      return Value::Number(a / b);
    } else {
      return ApplyAny(op, left, right, what);
    }
    if (!Inexact(r)) return Value::Number(r);
  }
  return ApplyAny(op, left, right, what);
}
Value Apply(std::u16string_view op, const Value& left, const Value& right,
            std::u16string_view what);
// The float rule of an operator alone.
double FloatApply(ArithOp op, double left, double right);
// A long whole number written in text (digit groups with "_" allowed), beyond 2^53.
bool TryParseBig(std::u16string_view text, Value& result);
// The Limit error's message.
std::u16string LimitMessage();

}  // namespace WholeNumbers

}  // namespace Wendril::Core
