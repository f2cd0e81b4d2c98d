// The sums of a spine stored back into the variable at its left end ($s = $s + a + b,
// ExprPlan::Spine), taken a piece at a time as each tier makes the pieces. Made by the
// evaluator and the compiled tiers' spine nodes; the rule of when the sums may wait is here once.
#pragma once

#include <cstddef>

#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

struct ExprPlan;

// The sums wait while each piece is one that joins the value without failing (Interpreter::Joins:
// texts, numbers and truths to a text, lists to a list, plain maps to a plain map, within the
// size limits), so that no piece sees the variable's value grown and no sum fails after it grew.
// Made when every piece joined, they grow the value in place while only it and the variable hold
// it (Interpreter::BinaryBack). The first piece that may fail makes the waiting sums into a new
// value; the caller adds it, and every piece after it, by the general operator.
class SpineSum {
 public:
  // The longest spine whose sums wait: their pieces stay here, on the stack.
  static constexpr std::size_t kPieces = 8;

  SpineSum(Interpreter& owner, const EvalContext& context) : owner_(owner), context_(context) {}
  SpineSum(const SpineSum&) = delete;
  SpineSum& operator=(const SpineSum&) = delete;

  // The variable's value, a copy that only this holds, and its place (null when none is known).
  void Start(Value first, const Value* cell);
  // The next piece and the sum that adds it: true when its sum waits; false, the waiting sums
  // made, when the caller adds it to Made() by the general operator, as every piece after it.
  bool Take(const ExprPlan& sum, Value& piece);
  // The value, every waiting sum made.
  Value& Made();

 private:
  Interpreter& owner_;
  EvalContext context_;
  Value value_;
  const Value* cell_ = nullptr;
  Value pieces_[kPieces];
  const ExprPlan* sums_[kPieces] = {};
  std::size_t waiting_ = 0;
  // The units or items of the value with the waiting pieces joined.
  std::size_t size_ = 0;
  // A piece did not join: the sums are the caller's from then on.
  bool general_ = false;
};

}  // namespace Wendril::Core
