// The waiting sums of a spine stored back into its variable.
#include "Wendril.Core/Runtime/Interpreter/SpineSum.h"

#include <utility>

#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"

namespace Wendril::Core {

void SpineSum::Start(Value first, const Value* cell) {
  value_ = std::move(first);
  cell_ = cell;
  size_ = Interpreter::JoinedSize(value_);
}

bool SpineSum::Take(const ExprPlan& sum, Value& piece) {
  if (!general_ && waiting_ < kPieces && Interpreter::Joins(value_, size_, piece, false)) {
    pieces_[waiting_] = std::move(piece);
    sums_[waiting_] = &sum;
    ++waiting_;
    return true;
  }
  // The general sums may fail, or run code that reads the variable: the waiting ones make a
  // new value, leaving the variable's as it was.
  cell_ = nullptr;
  Made();
  general_ = true;
  return false;
}

Value& SpineSum::Made() {
  for (std::size_t i = 0; i < waiting_; ++i) {
    value_ = owner_.BinaryBack(*sums_[i], value_, pieces_[i], cell_, context_);
    pieces_[i] = Value();
  }
  waiting_ = 0;
  return value_;
}

}  // namespace Wendril::Core
