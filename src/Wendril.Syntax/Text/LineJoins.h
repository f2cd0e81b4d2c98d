// Continuation lines inside quoted text: a backslash at the end of a line
// joins the next line to it, dropping the break and the next line's leading
// blanks. Used by quoted-text decoding and the template parser.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Wendril::Syntax::LineJoins {

// True when a backslash, an optional CR and an LF stand at `index` (before
// `end`); `after` is then the offset after the join and the next line's blanks.
bool At(std::u16string_view text, int32_t index, int32_t end, int32_t& after);

// The text with every join removed; a text without a backslash as it is.
std::u16string Join(std::u16string_view text);

}  // namespace Wendril::Syntax::LineJoins
