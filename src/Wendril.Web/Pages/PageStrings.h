// Small text helpers the page engine's files share: whole numbers as text,
// blank tests and trimming of template white space.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Wendril::Web::PageStrings {

inline std::u16string Number(std::int64_t n) {
  const std::string ascii = std::to_string(n);
  return std::u16string(ascii.begin(), ascii.end());
}

inline bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

inline bool IsBlank(std::u16string_view text) {
  for (char16_t c : text) {
    if (!IsSpace(c)) return false;
  }
  return true;
}

inline std::u16string_view Trim(std::u16string_view text) {
  size_t start = 0;
  while (start < text.size() && IsSpace(text[start])) ++start;
  size_t end = text.size();
  while (end > start && IsSpace(text[end - 1])) --end;
  return text.substr(start, end - start);
}

}  // namespace Wendril::Web::PageStrings
