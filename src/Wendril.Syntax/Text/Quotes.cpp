/*
 * Finds where quoted text closes and decodes its body, with both steps asking IsEscape, so that a
 * quote Close passes over is one Decode unescapes. TryUnquoteWhole joins them on the trimmed text
 * and decodes only when the closing quote is its last character. Offsets count UTF-16 units, and
 * an end is exclusive.
 */
#include "Wendril.Syntax/Text/Quotes.h"

#include <algorithm>

#include "Wendril.Syntax/Text/LineJoins.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax::Quotes {

namespace {

int32_t EndOf(std::u16string_view text, int32_t end) {
  const auto size = static_cast<int32_t>(text.size());
  return end < 0 || end > size ? size : end;
}

}  // namespace

bool IsEscape(std::u16string_view text, int32_t index, int32_t end, char16_t quote) {
  end = EndOf(text, end);
  // The escaped character must also stand before the end, so a backslash in last place is an
  // ordinary character.
  if (quote != u'"' || index < 0 || index + 1 >= end || text[index] != u'\\') return false;
  const char16_t next = text[index + 1];
  return next == u'"' || next == u'\\';
}

int32_t Close(std::u16string_view text, int32_t open, int32_t end) {
  end = EndOf(text, end);
  if (open < 0 || open >= end) return -1;
  const char16_t quote = text[open];
  for (int32_t i = open + 1; i < end; ++i) {
    if (IsEscape(text, i, end, quote)) {
      // Passes the escaped character too, so the second backslash of a pair cannot escape the
      // closing quote after it.
      ++i;
    } else if (text[i] == quote) {
      return i;
    }
  }
  return -1;
}

std::u16string Decode(std::u16string_view text, int32_t start, int32_t end, char16_t quote) {
  end = EndOf(text, end);
  start = std::clamp(start, 0, end);
  const std::u16string_view body = text.substr(start, end - start);
  if (body.find(u'\\') == std::u16string_view::npos) return std::u16string(body);
  if (quote != u'"') return LineJoins::Join(body);
  std::u16string out;
  out.reserve(body.size());
  for (int32_t i = start; i < end;) {
    int32_t after = 0;
    if (IsEscape(text, i, end, quote)) {
      out += text[i + 1];
      // Both units are taken together, so the second backslash of a pair before a line break does
      // not start a join.
      i += 2;
    } else if (LineJoins::At(text, i, end, after)) {
      i = after;
    } else {
      // A backslash that begins neither an escape nor a join is kept: \t stays two characters.
      out += text[i++];
    }
  }
  return out;
}

bool TryUnquoteWhole(std::u16string_view text, std::u16string& body) {
  const std::u16string_view t = Trimming::Trim(text);
  if (t.size() < 2 || (t.front() != u'"' && t.front() != u'\'')) return false;
  const auto last = static_cast<int32_t>(t.size()) - 1;
  // Refuses two strings side by side: in "a" "b" the first quote closes at 2, while the last index
  // is 6. The caller's body is then left untouched.
  if (Close(t, 0) != last) return false;
  body = Decode(t, 1, last, t.front());
  return true;
}

std::optional<std::u16string> TryUnquoteWhole(std::u16string_view text) {
  std::u16string body;
  if (!TryUnquoteWhole(text, body)) return std::nullopt;
  return body;
}

std::u16string UnquoteWhole(std::optional<std::u16string_view> text) {
  if (!text) return {};
  std::u16string body;
  if (TryUnquoteWhole(*text, body)) return body;
  return std::u16string(Trimming::Trim(*text));
}

}  // namespace Wendril::Syntax::Quotes
