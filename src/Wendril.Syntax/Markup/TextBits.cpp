#include "Wendril.Syntax/Markup/TextBits.h"

#include <algorithm>

#include <unicode/uchar.h>

namespace Wendril::Syntax::TextBits {

namespace {

char16_t UpperOf(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  UChar32 mapped = u_toupper(c);
  return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : c;
}

}  // namespace

bool IsWordChar(char16_t c) {
  if (c < 0x80) return c == u'_' || CharClass::IsAsciiLetter(c) || CharClass::IsAsciiDigit(c);
  int8_t type = u_charType(c);
  return CharClass::IsLetter(c) || type == U_NON_SPACING_MARK || type == U_DECIMAL_DIGIT_NUMBER ||
         type == U_CONNECTOR_PUNCTUATION;
}

std::vector<std::u16string> SplitLines(std::u16string_view s) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (true) {
    size_t lf = s.find(u'\n', start);
    if (lf == std::u16string_view::npos) {
      lines.emplace_back(s.substr(start));
      return lines;
    }
    lines.emplace_back(s.substr(start, lf - start));
    start = lf + 1;
  }
}

std::u16string Join(const std::vector<std::u16string>& parts, std::u16string_view separator) {
  std::u16string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.append(separator);
    out += parts[i];
  }
  return out;
}

std::u16string Replace(std::u16string_view s, std::u16string_view what, std::u16string_view with) {
  std::u16string out;
  size_t start = 0;
  while (true) {
    size_t at = s.find(what, start);
    if (at == std::u16string_view::npos) break;
    out.append(s.substr(start, at - start));
    out.append(with);
    start = at + what.size();
  }
  out.append(s.substr(start));
  return out;
}

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && UpperOf(a[i]) != UpperOf(b[i])) return false;
  }
  return true;
}

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

char16_t ToLower(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  UChar32 mapped = u_tolower(c);
  return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : c;
}

std::u16string Lower(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = ToLower(c);
  return out;
}

std::u16string Upper(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = UpperOf(c);
  return out;
}

std::u16string Number(int64_t n) {
  std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace Wendril::Syntax::TextBits
