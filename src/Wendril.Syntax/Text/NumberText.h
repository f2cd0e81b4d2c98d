// Reading a number typed as text (settings, prompts, table cells): decimal,
// invariant, with an optional sign, point and exponent; never infinite or
// not-a-number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Wendril::Syntax::NumberText {

bool TryRead(std::optional<std::u16string_view> text, double& number);

// A character a number's text may hold: digits, point, exponent and signs.
inline bool IsNumberChar(char16_t c) {
  return (c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-';
}
// Whether TryRead refuses the text at its first character alone: empty, opening on printable
// ASCII (never white space) that is no part of a number, or one character that is no digit (a
// sign, a point or an exponent's letter is no number by itself, and white space trims to
// nothing). Inline: comparisons of texts ask it, most often of one character.
inline bool OpensNoNumber(std::u16string_view text) {
  if (text.empty()) return true;
  const char16_t first = text.front();
  if (text.size() == 1) return first < u'0' || first > u'9';
  return first > u' ' && first < 0x7f && !IsNumberChar(first);
}
std::optional<double> TryRead(std::optional<std::u16string_view> text);
// A whole number that fits 32 bits, written with digits only after an optional sign.
std::optional<int32_t> TryReadInt32(std::u16string_view text);

}  // namespace Wendril::Syntax::NumberText
