// Splitting text at separators that stand outside brackets and quotes, and
// finding the bracket that closes an opening one. Used for argument lists,
// union members, options and every other list written inside one text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax::TopLevel {

// One piece between separators, untrimmed, with where it starts.
struct Part {
  std::u16string_view Text;
  int32_t Start = 0;
  bool operator==(const Part&) const = default;
};

// The offsets of `separator` at bracket depth 0 outside quotes, from `start`.
std::vector<int32_t> Separators(std::u16string_view text, char16_t separator, int32_t start = 0);
// The pieces between the separators; the last runs to the end of the text.
std::vector<Part> Parts(std::u16string_view text, char16_t separator);
std::vector<std::u16string> Split(std::u16string_view text, char16_t separator);

// The bracket that brings the depth back to 0 from the one at `open` (kinds
// of bracket are not matched), or -1; with `stop_at_line_break` an LF
// outside quotes answers -1.
int32_t MatchingClose(std::u16string_view text, int32_t open, bool stop_at_line_break);

}  // namespace Wendril::Syntax::TopLevel
