// Small text helpers the package's element and command files share.
#pragma once

#include <string>
#include <string_view>

namespace Wendril::Testing::Parts {

inline bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

inline std::u16string Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

}  // namespace Wendril::Testing::Parts
