/*
 * Classifies word characters and splits, joins, replaces and formats UTF-16 text; the functions
 * share no state and return strings of their own.
 */
#include "Wendril.Syntax/Markup/TextBits.h"

#include <algorithm>

#include <unicode/uchar.h>

namespace Wendril::Syntax::TextBits {

bool IsWordChar(char16_t c) {
  if (c < 0x80) return c == u'_' || CharClass::IsAsciiLetter(c) || CharClass::IsAsciiDigit(c);
  int8_t type = u_charType(c);
  return CharClass::IsLetter(c) || type == U_NON_SPACING_MARK || type == U_DECIMAL_DIGIT_NUMBER ||
         type == U_CONNECTOR_PUNCTUATION;
}

// Yields one more line than there are LFs: "a\n" gives "a" and an empty line, and empty text gives
// one empty line. A CR before the LF stays on its line.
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

// Goes on after each match, so text put in from `with` is not searched again. `what` must not be
// empty, since the scan moves on by its length.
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

std::u16string Number(int64_t n) {
  std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace Wendril::Syntax::TextBits
