// The compiled forms make one node class per operator; these turn a plan's operator into that
// class's template argument in one place, so each compiler names its node classes and not the
// cases. `make` is a lambda templated on the operator; `otherwise` serves every other operator.
#pragma once

#include "Wendril.Core/Runtime/Interpreter/Plans.h"

namespace Wendril::Core {

// Add, subtract, multiply, the truncated remainder, the two divisions and the power: the
// operators whose number forms are one double operation and a check (the result below 2^53, a
// divisor not 0).
template <class Make, class Otherwise>
decltype(auto) ForArithmetic(BinOp op, Make&& make, Otherwise&& otherwise) {
  switch (op) {
    case BinOp::Add:
      return make.template operator()<BinOp::Add>();
    case BinOp::Subtract:
      return make.template operator()<BinOp::Subtract>();
    case BinOp::Multiply:
      return make.template operator()<BinOp::Multiply>();
    case BinOp::Modulo:
      return make.template operator()<BinOp::Modulo>();
    case BinOp::Divide:
      return make.template operator()<BinOp::Divide>();
    case BinOp::FloorDivide:
      return make.template operator()<BinOp::FloorDivide>();
    case BinOp::Power:
      return make.template operator()<BinOp::Power>();
    default:
      return otherwise();
  }
}

template <class Make, class Otherwise>
decltype(auto) ForComparison(BinOp op, Make&& make, Otherwise&& otherwise) {
  switch (op) {
    case BinOp::Less:
      return make.template operator()<BinOp::Less>();
    case BinOp::Greater:
      return make.template operator()<BinOp::Greater>();
    case BinOp::LessEqual:
      return make.template operator()<BinOp::LessEqual>();
    case BinOp::GreaterEqual:
      return make.template operator()<BinOp::GreaterEqual>();
    case BinOp::Equal:
      return make.template operator()<BinOp::Equal>();
    case BinOp::NotEqual:
      return make.template operator()<BinOp::NotEqual>();
    default:
      return otherwise();
  }
}

// Either of the two groups above.
template <class Make, class Otherwise>
decltype(auto) ForPlainBinary(BinOp op, Make&& make, Otherwise&& otherwise) {
  return ForArithmetic(op, make,
                       [&]() -> decltype(auto) { return ForComparison(op, make, otherwise); });
}

}  // namespace Wendril::Core
