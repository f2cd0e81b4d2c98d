// Whether a code-form statement goes on past the end of its line: the line
// splitter of the code parser and the formatter ask at every line break.
// It sits beside the expression parser, which answers the cast and catch-tail
// questions, so every caller gets the same lines.
#pragma once

#include <cstdint>
#include <string_view>

namespace Wendril::Syntax {

struct StatementLines {
  // Whether the statement of this line goes on on the next line.
  static bool EndsWithContinuation(std::u16string_view line);
  // Whether the line starting at `offset` continues the statement before it.
  static bool StartsWithContinuation(std::u16string_view text, int32_t offset);
  // Whether the line ends with a regex literal (so a final "/" is no
  // division sign).
  static bool EndsWithRegex(std::u16string_view line);
};

}  // namespace Wendril::Syntax
