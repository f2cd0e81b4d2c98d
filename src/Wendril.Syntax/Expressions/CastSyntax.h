// Line-continuation questions about casts that the code form's line splitter
// asks: does a line start with a cast, and does a line's end decide whether
// the statement goes on ("$x as" goes on, "$x as int?" does not).
#pragma once

#include <cstdint>
#include <string_view>

namespace Wendril::Syntax {

struct CastSyntax {
  struct Answer {
    bool Decided = false;
    bool Continues = false;
  };

  // At `index` stand "as", a white-space character and a type name.
  static bool StartsLine(std::u16string_view text, int32_t index);
  // Given one trimmed line.
  static Answer ContinuesAfter(std::u16string_view line);
};

}  // namespace Wendril::Syntax
