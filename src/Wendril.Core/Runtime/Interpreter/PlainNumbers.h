// Operators on two plain numbers, the one copy of their rules: the evaluator and every compiled
// tier (regions, trees, number trees, fast loops) call these, so all give the same results. Whole
// numbers stay exact below 2^53 and anything past it goes to the general operator.
#pragma once

#include <cmath>
#include <cstdint>

#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Values/NumberWriting.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WholeNumbers.h"

namespace Wendril::Core::PlainNumbers {

inline constexpr double kExact = WholeNumbers::kExactLimit;

// The operators that fail on two numbers, with a division by zero when the right one is 0 (the
// one error two numbers raise).
constexpr bool Divides(BinOp op) {
  return op == BinOp::Divide || op == BinOp::Modulo || op == BinOp::FloorModulo ||
         op == BinOp::FloorDivide;
}

// The remainder of the whole number `a` (as `whole`) by the whole `divisor` (not 0), both below
// 2^53: the integer instruction, exact and much cheaper than fmod. A zero result keeps the sign
// of the left side, as fmod's does.
[[gnu::always_inline]] inline double WholeRemainder(double a, std::int64_t whole,
                                                    std::int64_t divisor) {
  const std::int64_t r = whole % divisor;
  return r == 0 ? std::copysign(0.0, a) : static_cast<double>(r);
}

// The truncated remainder; whole operands below 2^53 take `WholeRemainder`.
inline double Remainder(double a, double b) {
  std::int64_t ia, ib;
  if (Values::WholeBelow53(a, ia) && Values::WholeBelow53(b, ib) && ib != 0) {
    return WholeRemainder(a, ia, ib);
  }
  return std::fmod(a, b);
}

// Two numbers under a comparison known where the code is made (`Op` one of the six; NaN below
// every number).
template <BinOp Op>
[[gnu::always_inline]] inline bool Compared(double a, double b) {
  if constexpr (Op == BinOp::Less) {
    return Values::Detail::CompareFloats(a, b) < 0;
  } else if constexpr (Op == BinOp::Greater) {
    return Values::Detail::CompareFloats(a, b) > 0;
  } else if constexpr (Op == BinOp::LessEqual) {
    return Values::Detail::CompareFloats(a, b) <= 0;
  } else if constexpr (Op == BinOp::GreaterEqual) {
    return Values::Detail::CompareFloats(a, b) >= 0;
  } else if constexpr (Op == BinOp::Equal) {
    return a == b;
  } else {
    static_assert(Op == BinOp::NotEqual);
    return a != b;
  }
}

// The same for an operator read when the code runs.
[[gnu::always_inline]] inline bool Compared(BinOp op, double a, double b) {
  switch (op) {
    case BinOp::Less:
      return Compared<BinOp::Less>(a, b);
    case BinOp::Greater:
      return Compared<BinOp::Greater>(a, b);
    case BinOp::LessEqual:
      return Compared<BinOp::LessEqual>(a, b);
    case BinOp::GreaterEqual:
      return Compared<BinOp::GreaterEqual>(a, b);
    case BinOp::Equal:
      return Compared<BinOp::Equal>(a, b);
    default:
      return Compared<BinOp::NotEqual>(a, b);
  }
}

// Two numbers under an arithmetic operator known where the code is made, on doubles: true with
// the result in `out`; false when the result would leave the doubles' exact whole numbers (past
// 2^53) or the divisor is 0, which `Binary` in Operators.cpp answers. A division's result may
// pass 2^53: the general operator gives the same double for it.
template <BinOp Op>
[[gnu::always_inline]] inline bool Arithmetic(double a, double b, double& out) {
  if constexpr (Op == BinOp::Add || Op == BinOp::Subtract || Op == BinOp::Multiply) {
    out = Op == BinOp::Add ? a + b : Op == BinOp::Subtract ? a - b : a * b;
    return out > -kExact && out < kExact;
  } else if constexpr (Op == BinOp::Power) {
    // The float power first, as the exact rule does: a whole power past 2^53 may need every
    // digit, and NaN or an infinity is the general operator's to give.
    out = std::pow(a, b);
    return out > -kExact && out < kExact;
  } else {
    if (b == 0) return false;
    if constexpr (Op == BinOp::Divide) {
      out = a / b;
    } else if constexpr (Op == BinOp::FloorDivide) {
      out = std::floor(a / b);
    } else if constexpr (Op == BinOp::Modulo) {
      out = Remainder(a, b);
    } else {
      static_assert(Op == BinOp::FloorModulo);
      // The remainder takes the divisor's sign.
      out = Remainder(a, b);
      if (out != 0 && ((out < 0) != (b < 0))) out += b;
    }
    return true;
  }
}

// The same for an operator read when the code runs. Always inlined: the evaluator's number path
// is its hottest, and GCC's size limits would otherwise call it.
[[gnu::always_inline]] inline bool Arithmetic(BinOp op, double a, double b, double& out) {
  switch (op) {
    case BinOp::Add:
      return Arithmetic<BinOp::Add>(a, b, out);
    case BinOp::Subtract:
      return Arithmetic<BinOp::Subtract>(a, b, out);
    case BinOp::Multiply:
      return Arithmetic<BinOp::Multiply>(a, b, out);
    case BinOp::Divide:
      return Arithmetic<BinOp::Divide>(a, b, out);
    case BinOp::Modulo:
      return Arithmetic<BinOp::Modulo>(a, b, out);
    case BinOp::FloorModulo:
      return Arithmetic<BinOp::FloorModulo>(a, b, out);
    case BinOp::FloorDivide:
      return Arithmetic<BinOp::FloorDivide>(a, b, out);
    case BinOp::Power:
      return Arithmetic<BinOp::Power>(a, b, out);
    default:
      return false;
  }
}

// Two numbers under an operator known where the code is made that stays exact: true with the
// result in `out`; false sends the operands to `Binary`, which knows every other case.
template <BinOp Op>
[[gnu::always_inline]] inline bool Binary(double a, double b, Value& out) {
  if constexpr (IsComparison(Op)) {
    out = Value::Boolean(Compared<Op>(a, b));
    return true;
  } else {
    double r;
    if (!Arithmetic<Op>(a, b, r)) return false;
    out = Value::Number(r);
    return true;
  }
}

// The same for an operator read when the code runs.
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
