// Character classes of the language, decided once per UTF-16 code unit (as
// offsets are counted), with an ASCII fast path. The lexer, both parsers and
// the checker all ask here, so they never disagree on what a name is.
#pragma once

#include <string_view>

namespace Wendril::Syntax::CharClass {

// The classes of the units past ASCII, which ask the Unicode tables.
bool IsWhiteSpaceBeyondAscii(char16_t c);
bool IsLetterBeyondAscii(char16_t c);
bool IsDigitBeyondAscii(char16_t c);
bool IsUpperBeyondAscii(char16_t c);
bool IsLowerBeyondAscii(char16_t c);

inline bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool IsAsciiLetter(char16_t c) { return (c | 0x20) >= u'a' && (c | 0x20) <= u'z'; }

// The ASCII answers are in line: names and the blanks between them are nearly all ASCII, and
// every trim and name scan asks once per unit.
// Unicode white space, line breaks included.
inline bool IsWhiteSpace(char16_t c) {
  if (c < 0x80) return c == u' ' || (c >= 0x09 && c <= 0x0D);
  return IsWhiteSpaceBeyondAscii(c);
}
// A Unicode letter: upper, lower, title-case, modifier or other letter.
inline bool IsLetter(char16_t c) {
  if (c < 0x80) return IsAsciiLetter(c);
  return IsLetterBeyondAscii(c);
}
// A Unicode decimal digit.
inline bool IsDigit(char16_t c) {
  if (c < 0x80) return IsAsciiDigit(c);
  return IsDigitBeyondAscii(c);
}
// An upper-case letter (category Lu) and a lower-case letter (Ll): where
// name case splits words and capitals are tested.
inline bool IsUpper(char16_t c) {
  if (c < 0x80) return c >= u'A' && c <= u'Z';
  return IsUpperBeyondAscii(c);
}
inline bool IsLower(char16_t c) {
  if (c < 0x80) return c >= u'a' && c <= u'z';
  return IsLowerBeyondAscii(c);
}
// A letter, a digit or "_".
inline bool IsIdentifierChar(char16_t c) { return c == u'_' || IsLetter(c) || IsDigit(c); }
// A letter or "_": what a name may start with.
inline bool IsIdentifierStart(char16_t c) { return c == u'_' || IsLetter(c); }

// Some text, all of it ASCII digits.
inline bool IsAsciiDigits(std::u16string_view text) {
  if (text.empty()) return false;
  for (char16_t c : text) {
    if (!IsAsciiDigit(c)) return false;
  }
  return true;
}
inline bool IsHexDigit(char16_t c) {
  return IsAsciiDigit(c) || ((c | 0x20) >= u'a' && (c | 0x20) <= u'f');
}

}  // namespace Wendril::Syntax::CharClass
