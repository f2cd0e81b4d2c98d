// Character classes of the language, decided once per UTF-16 code unit (as
// offsets are counted), with an ASCII fast path. The lexer, both parsers and
// the checker all ask here, so they never disagree on what a name is.
#pragma once

#include <string_view>

namespace Wendril::Syntax::CharClass {

// Unicode white space, line breaks included.
bool IsWhiteSpace(char16_t c);
// A Unicode letter: upper, lower, title-case, modifier or other letter.
bool IsLetter(char16_t c);
// A Unicode decimal digit.
bool IsDigit(char16_t c);
// An upper-case letter (category Lu) and a lower-case letter (Ll): where
// name case splits words and capitals are tested.
bool IsUpper(char16_t c);
bool IsLower(char16_t c);
// A letter, a digit or "_".
bool IsIdentifierChar(char16_t c);
// A letter or "_": what a name may start with.
bool IsIdentifierStart(char16_t c);

inline bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Some text, all of it ASCII digits.
inline bool IsAsciiDigits(std::u16string_view text) {
  if (text.empty()) return false;
  for (char16_t c : text) {
    if (!IsAsciiDigit(c)) return false;
  }
  return true;
}
inline bool IsAsciiLetter(char16_t c) { return (c | 0x20) >= u'a' && (c | 0x20) <= u'z'; }
inline bool IsHexDigit(char16_t c) {
  return IsAsciiDigit(c) || ((c | 0x20) >= u'a' && (c | 0x20) <= u'f');
}

}  // namespace Wendril::Syntax::CharClass
