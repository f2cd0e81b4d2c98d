/*
 * Recognises a backslash at a line's end and joins the next line on, dropping the backslash, the
 * line break and the blanks that follow.
 */
#include "Wendril.Syntax/Text/LineJoins.h"

#include <algorithm>

#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax::LineJoins {

bool At(std::u16string_view text, int32_t index, int32_t end, int32_t& after) {
  end = std::min<int32_t>(end, static_cast<int32_t>(text.size()));
  // On failure `after` is left untouched, so it may be read only when the answer is true.
  if (index < 0 || index >= end || text[index] != u'\\') return false;
  int32_t i = index + 1;
  if (i < end && text[i] == u'\r') ++i;
  if (i >= end || text[i] != u'\n') return false;
  ++i;
  while (i < end && Trimming::IsBlank(text[i])) ++i;
  after = i;
  return true;
}

std::u16string Join(std::u16string_view text) {
  if (text.find(u'\\') == std::u16string_view::npos) return std::u16string(text);
  const auto end = static_cast<int32_t>(text.size());
  std::u16string out;
  out.reserve(text.size());
  for (int32_t i = 0; i < end;) {
    int32_t after = 0;
    if (At(text, i, end, after)) {
      i = after;
    } else {
      // Any other backslash is copied as it is.
      out += text[i++];
    }
  }
  return out;
}

}  // namespace Wendril::Syntax::LineJoins
