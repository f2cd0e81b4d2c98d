// Text tests that tell what a "{" opens in code-form text: a function body,
// the arms of a match, an arm's body or a map. The expression parser's match
// and the code parser's scan of an expression's extent ask them.
#pragma once

#include <cstdint>
#include <string_view>

namespace Wendril::Syntax {

struct BlockFunctions {
  // The brace follows fn(...) on the same line, as in fn(item) {.
  static bool OpensBody(std::u16string_view text, int32_t offset);
  // A standalone match stands between `start` and the brace at depth 0.
  static bool OpensMatchArms(std::u16string_view text, int32_t start, int32_t offset);
  // The brace follows "=>" and does not open a map.
  static bool OpensArmBody(std::u16string_view text, int32_t offset);
  // A key and a single colon follow the brace.
  static bool OpensMap(std::u16string_view text, int32_t offset);
};

}  // namespace Wendril::Syntax
