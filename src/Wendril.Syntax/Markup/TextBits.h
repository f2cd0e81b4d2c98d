// Small string helpers private to this folder (trimming by the Unicode
// white-space property, splitting at LF). Kept here
// so that the hot parser paths stay inline and free of allocation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Syntax::TextBits {

// ASCII inline: the parsers ask this for nearly every character of a tag.
inline bool IsSpace(char16_t c) {
  if (c < 0x80) return c == u' ' || (c >= 0x09 && c <= 0x0D);
  return CharClass::IsWhiteSpace(c);
}
inline bool IsAsciiNameStart(char16_t c) { return c == u'_' || CharClass::IsAsciiLetter(c); }
// A regular-expression word character: letter, non-spacing mark, digit or connector.
bool IsWordChar(char16_t c);

inline std::u16string_view TrimStart(std::u16string_view s) {
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  return s.substr(i);
}
inline std::u16string_view TrimEnd(std::u16string_view s) {
  size_t n = s.size();
  while (n > 0 && IsSpace(s[n - 1])) --n;
  return s.substr(0, n);
}
inline std::u16string_view Trim(std::u16string_view s) { return TrimEnd(TrimStart(s)); }
inline size_t LeadingSpace(std::u16string_view s) {
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  return i;
}

std::vector<std::u16string> SplitLines(std::u16string_view s);
std::u16string Join(const std::vector<std::u16string>& parts, std::u16string_view separator);
std::u16string Replace(std::u16string_view s, std::u16string_view what, std::u16string_view with);
std::u16string Number(int64_t n);

}  // namespace Wendril::Syntax::TextBits
