// Where a Markdown code span or fenced code block starting at an offset ends,
// so that the markup parser leaves tags inside code alone.
#pragma once

#include <cstdint>
#include <string_view>

namespace Wendril::Syntax {

struct MarkdownCode {
  // The end of the code that starts at `offset`, or `offset` when none does.
  static int32_t EndAt(std::u16string_view text, int32_t offset);
  // At most three spaces after a line feed or the start of the text.
  static bool IsFencePosition(std::u16string_view text, int32_t offset);
  // An odd number of backslashes stands just before the offset.
  static bool Escaped(std::u16string_view text, int32_t offset);
};

}  // namespace Wendril::Syntax
