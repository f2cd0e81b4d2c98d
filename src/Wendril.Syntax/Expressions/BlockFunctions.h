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

// OpensMatchArms asked at the braces of one expression, in order: the scan
// from the expression's start goes on from where the last question left it,
// so an expression with many braces after a match is read once, not once per
// brace.
class MatchArmsScan {
 public:
  MatchArmsScan(std::u16string_view text, int32_t start);
  // The answer of OpensMatchArms(text, start, offset); offsets never go back.
  bool OpensAt(int32_t offset);
  // Characters examined so far.
  int64_t Steps() const { return steps_; }

 private:
  std::u16string_view text_;
  int32_t at_;
  int depth_ = 0;
  bool seen_ = false;
  // The quote of a string the last question ended inside, else 0.
  char16_t quote_ = 0;
  int64_t steps_ = 0;
};

}  // namespace Wendril::Syntax
