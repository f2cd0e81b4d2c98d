// Inline front doors to CharClass for the lexer's inner loops: ASCII is
// answered here with CharClass's own inline helpers, everything else goes to
// CharClass, so the answers are always CharClass's.
#pragma once

#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Syntax::ScanChars {

// ASCII identifier characters as one table lookup: the lexer's name loops
// run over every character of every name.
struct AsciiNameTable {
  bool Name[128] = {};
  constexpr AsciiNameTable() {
    for (int c = 0; c < 128; ++c) {
      Name[c] =
          (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
  }
};
inline constexpr AsciiNameTable kAsciiNames{};

inline bool IsWhiteSpace(char16_t c) {
  if (c < 0x80) return c == u' ' || (c >= 0x09 && c <= 0x0D);
  return CharClass::IsWhiteSpace(c);
}
inline bool IsLetter(char16_t c) {
  return c < 0x80 ? CharClass::IsAsciiLetter(c) : CharClass::IsLetter(c);
}
inline bool IsDigit(char16_t c) {
  return c < 0x80 ? CharClass::IsAsciiDigit(c) : CharClass::IsDigit(c);
}
inline bool IsIdentifierChar(char16_t c) {
  if (c < 0x80) return kAsciiNames.Name[c];
  return CharClass::IsIdentifierChar(c);
}
inline bool IsIdentifierStart(char16_t c) {
  if (c < 0x80) return CharClass::IsAsciiLetter(c) || c == u'_';
  return CharClass::IsIdentifierStart(c);
}

}  // namespace Wendril::Syntax::ScanChars
