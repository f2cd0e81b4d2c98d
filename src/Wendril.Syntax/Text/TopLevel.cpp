#include "Wendril.Syntax/Text/TopLevel.h"

#include <algorithm>

#include "Wendril.Syntax/Text/Quotes.h"

namespace Wendril::Syntax::TopLevel {

namespace {

bool Opens(char16_t c) { return c == u'(' || c == u'[' || c == u'{'; }
bool Closes(char16_t c) { return c == u')' || c == u']' || c == u'}'; }

// Walks the text keeping the quote state and the bracket depth; `visit` sees
// every character outside quotes with the depth before it and answers
// whether to stop.
template <typename Visit>
void Scan(std::u16string_view text, int32_t start, int& depth, Visit&& visit) {
  const auto end = static_cast<int32_t>(text.size());
  char16_t quote = 0;
  for (int32_t i = std::max(start, 0); i < end; ++i) {
    const char16_t c = text[i];
    if (quote != 0) {
      if (Quotes::IsEscape(text, i, end, quote)) {
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    if (visit(i, c)) return;
    if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (Opens(c)) {
      ++depth;
    } else if (Closes(c) && depth > 0) {
      --depth;
    }
  }
}

}  // namespace

std::vector<int32_t> Separators(std::u16string_view text, char16_t separator, int32_t start) {
  std::vector<int32_t> out;
  int depth = 0;
  Scan(text, start, depth, [&](int32_t i, char16_t c) {
    if (c == separator && depth == 0) out.push_back(i);
    return false;
  });
  return out;
}

std::vector<Part> Parts(std::u16string_view text, char16_t separator) {
  std::vector<Part> parts;
  int32_t from = 0;
  for (int32_t at : Separators(text, separator)) {
    parts.push_back(Part{text.substr(from, at - from), from});
    from = at + 1;
  }
  parts.push_back(Part{text.substr(from), from});
  return parts;
}

std::vector<std::u16string> Split(std::u16string_view text, char16_t separator) {
  std::vector<std::u16string> out;
  for (const Part& part : Parts(text, separator)) out.emplace_back(part.Text);
  return out;
}

int32_t MatchingClose(std::u16string_view text, int32_t open, bool stop_at_line_break) {
  if (open < 0 || static_cast<size_t>(open) >= text.size()) return -1;
  int depth = 1;
  int32_t found = -1;
  Scan(text, open + 1, depth, [&](int32_t i, char16_t c) {
    if (stop_at_line_break && c == u'\n') return true;
    if (Closes(c) && depth == 1) {
      found = i;
      return true;
    }
    return false;
  });
  return found;
}

}  // namespace Wendril::Syntax::TopLevel
