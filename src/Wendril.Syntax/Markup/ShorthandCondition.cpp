/*
 * Finds where a bare condition ends in a start tag, although the condition may itself contain ">"
 * as an operator. Scan judges each ">" at depth 0 by its neighbours and reports the extent in a
 * Head. CanWrite goes the other way: it builds a tag around a condition and accepts it only if
 * Scan reads the same extent back, so a change to Scan's rules carries over to it.
 */
#include "Wendril.Syntax/Markup/ShorthandCondition.h"

#include <string>

#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TopLevel.h"

namespace Wendril::Syntax {

namespace {

bool IsWs(char16_t c) { return CharClass::IsWhiteSpace(c); }

// A name followed by a single "=" is an attribute, while "==" and "=>" belong to an expression:
// `test="x"` matches, `a == b` does not. `i` must lie inside the text.
bool LooksLikeAttribute(std::u16string_view text, size_t i) {
  char16_t c = text[i];
  if (!(CharClass::IsLetter(c) || c == u'_' || c == u':')) return false;
  ++i;
  while (i < text.size()) {
    c = text[i];
    if (CharClass::IsLetter(c) || CharClass::IsDigit(c) || c == u'-' || c == u'.' || c == u':' ||
        c == u'_') {
      ++i;
    } else {
      break;
    }
  }
  while (i < text.size() && IsWs(text[i])) ++i;
  if (i >= text.size() || text[i] != u'=') return false;
  return i + 1 >= text.size() || (text[i + 1] != u'=' && text[i + 1] != u'>');
}

// A line end, a "<" or the end of the text after the blanks means that the ">" before them closed
// the tag.
bool OperandFollows(std::u16string_view text, size_t offset) {
  while (offset < text.size() && (text[offset] == u' ' || text[offset] == u'\t')) ++offset;
  if (offset >= text.size()) return false;
  char16_t c = text[offset];
  return c != u'\n' && c != u'\r' && c != u'<';
}

bool StartsTag(std::u16string_view text, size_t i) {
  if (i + 1 >= text.size()) return false;
  char16_t c = text[i + 1];
  return CharClass::IsLetter(c) || c == u'_' || c == u'/' || c == u'!';
}

// Only End moves back over trailing blanks; Next stays where reading goes on.
ShorthandCondition::Head Make(std::u16string_view text, size_t start, size_t end, size_t next,
                              bool closed, bool self_closing) {
  while (end > start && IsWs(text[end - 1])) --end;
  return {static_cast<int32_t>(start), static_cast<int32_t>(end), static_cast<int32_t>(next),
          closed, self_closing};
}

}  // namespace

std::optional<std::u16string_view> ShorthandCondition::AttributeFor(std::u16string_view name) {
  if (name == u"if" || name == u"elif" || name == u"while") return u"test";
  if (name == u"match") return u"value";
  return std::nullopt;
}

// False means there is no bare condition: no blank after the name, nothing following, an immediate
// close or an attribute. True does not promise a finished tag, so callers must look at Closed.
bool ShorthandCondition::Scan(std::u16string_view text, int32_t position, Head& head) {
  head = Head{};
  if (position < 0) return false;
  auto i = static_cast<size_t>(position);
  size_t start = i;
  while (i < text.size() && IsWs(text[i])) ++i;
  if (i == start || i >= text.size()) return false;
  if (text[i] == u'>' || (text[i] == u'/' && i + 1 < text.size() && text[i + 1] == u'>')) {
    return false;
  }
  if (LooksLikeAttribute(text, i)) return false;

  size_t first = i;
  std::optional<size_t> candidate;
  size_t p = text.size();
  TopLevel::Scanner scan(text, {}, static_cast<int32_t>(first));
  while (scan.Next()) {
    if (scan.Depth() != 0) continue;
    const auto at = static_cast<size_t>(scan.At());
    const char16_t c = scan.Char();
    if (c == u'>') {
      const char16_t prev = at > 0 ? text[at - 1] : 0;
      const char16_t next = at + 1 < text.size() ? text[at + 1] : 0;
      // These are "->", "=>" and ">=", which never close the tag.
      if (prev == u'-' || prev == u'=' || next == u'=') continue;
      if (prev == u' ' || prev == u'\t') {
        if ((next == u' ' || next == u'\t') && OperandFollows(text, at + 1)) {
          // Undecided for now. In `<if a > b>` the ">" at 6 is remembered, then the one at 9
          // follows "b" directly and closes the tag, giving 4 to 9 with Next 10.
          if (!candidate) candidate = at;
          continue;
        }
        head = Make(text, first, at, at + 1, true, false);
      } else if (prev == u'/') {
        head = Make(text, first, at - 1, at + 1, true, true);
      } else {
        head = Make(text, first, at, at + 1, true, false);
      }
      return true;
    }
    // Another tag begins before a sure close. A "<" followed by a blank is still a comparison.
    if (c == u'<' && StartsTag(text, at)) {
      p = at;
      break;
    }
  }
  // With no better close, the first undecided ">" was the end after all: `<if a > b</if>` gives 4
  // to 5 with Next 7.
  if (candidate) {
    head = Make(text, first, *candidate, *candidate + 1, true, false);
  } else {
    head = Make(text, first, p, p, false, false);
  }
  return true;
}

bool ShorthandCondition::CanWrite(std::u16string_view condition) {
  size_t a = 0, b = condition.size();
  while (a < b && IsWs(condition[a])) ++a;
  while (b > a && IsWs(condition[b - 1])) --b;
  std::u16string_view trimmed = condition.substr(a, b - a);
  if (trimmed.empty()) return false;
  for (char16_t c : trimmed) {
    if (c == u'&' || c == u'\n' || c == u'\r') return false;
  }
  std::u16string text = u"<if " + std::u16string(trimmed) + u">";
  Head head;
  // 3 is the offset just after "<if". A condition such as `a >b` fails below, because its own ">"
  // closes the tag early.
  if (!Scan(text, 3, head)) return false;
  return head.Closed && !head.SelfClosing && head.Next == static_cast<int32_t>(text.size()) &&
         head.End - head.Start == static_cast<int32_t>(trimmed.size());
}

}  // namespace Wendril::Syntax
