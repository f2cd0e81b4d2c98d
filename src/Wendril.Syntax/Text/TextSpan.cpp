/*
 * Renders spans and positions as text; the UTF-16 forms widen the narrow ones character by
 * character, which is enough because digits, signs and punctuation are ASCII.
 */
#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {

// Built by appending: "literal" + std::string&& trips a false -Wrestrict
// warning in g++ 12.
std::string TextSpan::ToString() const {
  std::string out = "[";
  out += std::to_string(Start);
  out += "..";
  out += std::to_string(End());
  out += ')';
  return out;
}

std::u16string TextSpan::ToU16String() const {
  const std::string s = ToString();
  return std::u16string(s.begin(), s.end());
}

std::string LinePosition::ToString() const {
  // Widened to 64 bits before adding 1, so line INT32_MAX prints as 2147483648 instead of
  // overflowing.
  std::string out = std::to_string(static_cast<std::int64_t>(Line) + 1);
  out += ':';
  out += std::to_string(static_cast<std::int64_t>(Column) + 1);
  return out;
}

std::u16string LinePosition::ToU16String() const {
  const std::string s = ToString();
  return std::u16string(s.begin(), s.end());
}

}  // namespace Wendril::Syntax
