// The quote scanner the directive readers share: where a quoted run that opens
// at an index closes. Inside double quotes a backslash escapes a double quote
// or a backslash; single quotes have no escapes.
#pragma once

#include <cstdint>
#include <string_view>

namespace Wendril::Syntax::QuoteScan {

// The index of the matching closing quote, or -1 when there is none.
inline int32_t Close(std::u16string_view text, size_t open) {
  char16_t quote = text[open];
  for (size_t i = open + 1; i < text.size(); ++i) {
    char16_t c = text[i];
    if (quote == u'"' && c == u'\\' && i + 1 < text.size() &&
        (text[i + 1] == u'"' || text[i + 1] == u'\\')) {
      ++i;
      continue;
    }
    if (c == quote) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace Wendril::Syntax::QuoteScan
