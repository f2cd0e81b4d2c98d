#include "Wendril.Syntax/Text/CharClass.h"

#include <unicode/uchar.h>

namespace Wendril::Syntax::CharClass {

bool IsWhiteSpace(char16_t c) {
  if (c < 0x80) return c == u' ' || (c >= 0x09 && c <= 0x0D);
  return u_isUWhiteSpace(c);
}

bool IsLetter(char16_t c) {
  if (c < 0x80) return IsAsciiLetter(c);
  // Surrogate halves are category Cs, so a letter outside the BMP is not a
  // letter here: classes go per code unit, as offsets do.
  return u_isalpha(c);
}

bool IsDigit(char16_t c) {
  if (c < 0x80) return IsAsciiDigit(c);
  return u_isdigit(c);
}

bool IsUpper(char16_t c) {
  if (c < 0x80) return c >= u'A' && c <= u'Z';
  return u_isupper(c);
}

bool IsLower(char16_t c) {
  if (c < 0x80) return c >= u'a' && c <= u'z';
  return u_islower(c);
}

bool IsIdentifierChar(char16_t c) { return c == u'_' || IsLetter(c) || IsDigit(c); }

bool IsIdentifierStart(char16_t c) { return c == u'_' || IsLetter(c); }

}  // namespace Wendril::Syntax::CharClass
