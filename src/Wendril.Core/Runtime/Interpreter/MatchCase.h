// The rule a case of a match (the element or the expression, in every tier) applies to one of
// its values: a list fits when one of its items equals the subject loosely, any other value
// when it does itself.
#pragma once

#include <cstddef>

#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core::MatchCase {

inline bool Fits(const Value& given, const Value& subject) {
  if (given.IsNumber() && subject.IsNumber()) return given.AsNumber() == subject.AsNumber();
  const Value& candidate = Values::Unwrap(given);
  if (!candidate.IsList()) return Values::LooseEquals(candidate, subject);
  const std::size_t count = Values::ListCount(candidate);
  for (std::size_t i = 0; i < count; ++i) {
    if (Values::LooseEquals(Values::ListAt(candidate, i), subject)) return true;
  }
  return false;
}

}  // namespace Wendril::Core::MatchCase
