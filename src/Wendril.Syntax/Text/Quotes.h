// Reading quoted text: where a quote closes, what its body decodes to, and
// unquoting a whole value. Double-quoted text escapes a double quote and a
// backslash with a backslash; single-quoted text has no escapes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Wendril::Syntax::Quotes {

// A backslash before a double quote or a backslash, inside double quotes.
bool IsEscape(std::u16string_view text, int32_t index, int32_t end, char16_t quote);

// The index of the quote that closes the one at `open`, skipping escapes;
// -1 when none stands before `end` (a negative end means the text's end).
int32_t Close(std::u16string_view text, int32_t open, int32_t end = -1);

// The body between `start` and `end` decoded: escapes resolved (double
// quotes only), continuation lines joined, every other backslash kept.
std::u16string Decode(std::u16string_view text, int32_t start, int32_t end, char16_t quote);

// The trimmed text, when it is one quoted string from its first character to
// its last, decoded; else nothing.
std::optional<std::u16string> TryUnquoteWhole(std::u16string_view text);
bool TryUnquoteWhole(std::u16string_view text, std::u16string& body);

// The decoded body when the text is one quoted string, else the trimmed
// text; nothing reads as the empty text.
std::u16string UnquoteWhole(std::optional<std::u16string_view> text);

}  // namespace Wendril::Syntax::Quotes
