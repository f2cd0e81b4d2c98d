// Operators on two plain numbers, shared by the evaluator and the body
// compiler so both give the same results: whole numbers stay exact below 2^53
// and anything past it goes to the general operator.
#pragma once

#include <cmath>
#include <cstdint>

#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core::PlainNumbers {

inline constexpr double kExact = 9007199254740992.0;

// The truncated remainder; whole operands below 2^53 take the integer
// instruction, which is exact and much cheaper than fmod. A zero result
// keeps the sign of the left side, as fmod's does.
inline double Remainder(double a, double b) {
  if (a > -kExact && a < kExact && b > -kExact && b < kExact) {
    const auto ia = static_cast<std::int64_t>(a), ib = static_cast<std::int64_t>(b);
    if (static_cast<double>(ia) == a && static_cast<double>(ib) == b && ib != 0) {
      const std::int64_t r = ia % ib;
      return r == 0 ? std::copysign(0.0, a) : static_cast<double>(r);
    }
  }
  return std::fmod(a, b);
}

// Two numbers under a comparison (`op` one of the six; NaN below every number).
[[gnu::always_inline]] inline bool Compared(BinOp op, double a, double b) {
  switch (op) {
    case BinOp::Less:
      return Values::Detail::CompareFloats(a, b) < 0;
    case BinOp::Greater:
      return Values::Detail::CompareFloats(a, b) > 0;
    case BinOp::LessEqual:
      return Values::Detail::CompareFloats(a, b) <= 0;
    case BinOp::GreaterEqual:
      return Values::Detail::CompareFloats(a, b) >= 0;
    case BinOp::Equal:
      return a == b;
    default:
      return a != b;
  }
}

// Two numbers under an arithmetic operator, on doubles: true with the result in `out`; false when
// the result would leave the doubles' exact whole numbers (past 2^53) or the divisor is 0, which
// `Binary` in Operators.cpp answers. Always inlined: the evaluator's number path is its hottest,
// and GCC's size limits would otherwise call it.
[[gnu::always_inline]] inline bool Arithmetic(BinOp op, double a, double b, double& out) {
  switch (op) {
    case BinOp::Add:
      out = a + b;
      return out > -kExact && out < kExact;
    case BinOp::Subtract:
      out = a - b;
      return out > -kExact && out < kExact;
    case BinOp::Multiply:
      out = a * b;
      return out > -kExact && out < kExact;
    case BinOp::Divide:
      if (b == 0) return false;
      out = a / b;
      return true;
    case BinOp::Modulo:
      if (b == 0) return false;
      out = Remainder(a, b);
      return true;
    case BinOp::FloorModulo:
      if (b == 0) return false;
      out = Remainder(a, b);
      if (out != 0 && ((out < 0) != (b < 0))) out += b;
      return true;
    case BinOp::FloorDivide:
      if (b == 0) return false;
      out = std::floor(a / b);
      return true;
    default:
      return false;
  }
}

// Two numbers under an operator that stays exact: true with the result in `out`; false sends the
// operands to `Binary`, which knows every other case.
[[gnu::always_inline]] inline bool Binary(BinOp op, double a, double b, Value& out) {
  if (IsComparison(op)) {
    out = Value::Boolean(Compared(op, a, b));
    return true;
  }
  double r;
  if (!Arithmetic(op, a, b, r)) return false;
  out = Value::Number(r);
  return true;
}

}  // namespace Wendril::Core::PlainNumbers
