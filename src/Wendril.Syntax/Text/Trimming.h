// Trimming and blank tests shared by the text helpers: white space is
// Unicode white space (as CharClass decides it); blanks are spaces and tabs.
#pragma once

#include <string_view>

#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Syntax::Trimming {

inline bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

inline std::u16string_view TrimStart(std::u16string_view text) {
  size_t start = 0;
  while (start < text.size() && CharClass::IsWhiteSpace(text[start])) ++start;
  return text.substr(start);
}

inline std::u16string_view TrimEnd(std::u16string_view text) {
  size_t end = text.size();
  while (end > 0 && CharClass::IsWhiteSpace(text[end - 1])) --end;
  return text.substr(0, end);
}

inline std::u16string_view Trim(std::u16string_view text) { return TrimEnd(TrimStart(text)); }

// Whether the text is empty or white space only.
inline bool IsWhiteSpaceOnly(std::u16string_view text) { return TrimStart(text).empty(); }

}  // namespace Wendril::Syntax::Trimming
