#include "Wendril.Syntax/Markup/MarkdownCode.h"

#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Syntax {

namespace {

size_t RunAt(std::u16string_view text, size_t at, char16_t c) {
  size_t n = 0;
  while (at + n < text.size() && text[at + n] == c) ++n;
  return n;
}

size_t LineEnd(std::u16string_view text, size_t from) {
  size_t lf = text.find(u'\n', from);
  return lf == std::u16string_view::npos ? text.size() : lf;
}

bool BlankBetween(std::u16string_view text, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (!CharClass::IsWhiteSpace(text[i])) return false;
  }
  return true;
}

int32_t FenceEnd(std::u16string_view text, size_t offset, char16_t c, size_t n) {
  size_t line = LineEnd(text, offset);
  while (line < text.size()) {
    size_t start = line + 1;
    size_t end = LineEnd(text, start);
    size_t i = start;
    while (i < end && i - start < 3 && text[i] == u' ') ++i;
    size_t run = RunAt(text, i, c);
    if (i + run > end) run = end - i;
    if (run >= n && BlankBetween(text, i + run, end)) return static_cast<int32_t>(end);
    line = end;
  }
  return static_cast<int32_t>(text.size());
}

}  // namespace

bool MarkdownCode::IsFencePosition(std::u16string_view text, int32_t offset) {
  int32_t i = offset;
  int spaces = 0;
  while (i > 0 && text[i - 1] == u' ') {
    --i;
    if (++spaces > 3) return false;
  }
  return i == 0 || text[i - 1] == u'\n';
}

bool MarkdownCode::Escaped(std::u16string_view text, int32_t offset) {
  int32_t count = 0;
  for (int32_t i = offset - 1; i >= 0 && text[i] == u'\\'; --i) ++count;
  return count % 2 == 1;
}

int32_t MarkdownCode::EndAt(std::u16string_view text, int32_t offset) {
  if (offset < 0 || static_cast<size_t>(offset) >= text.size()) return offset;
  char16_t c = text[offset];
  if (c != u'`' && c != u'~') return offset;
  if (offset > 0 && text[offset - 1] == c) return offset;
  size_t at = static_cast<size_t>(offset);
  size_t n = RunAt(text, at, c);
  if (n >= 3 && IsFencePosition(text, offset)) {
    size_t line_end = LineEnd(text, at + n);
    bool info_has_backtick =
        c == u'`' && text.substr(at + n, line_end - at - n).find(u'`') != std::u16string_view::npos;
    if (!info_has_backtick) return FenceEnd(text, at, c, n);
  }
  if (c != u'`' || Escaped(text, offset)) return offset;
  // Inline: the next run of exactly n backticks, not past a blank line.
  size_t i = at + n;
  size_t line_start = i;
  while (i < text.size()) {
    char16_t d = text[i];
    if (d == u'\n') {
      size_t next_end = LineEnd(text, i + 1);
      if (BlankBetween(text, i + 1, next_end)) return offset;
      ++i;
      line_start = i;
      continue;
    }
    if (d == u'`') {
      size_t run = RunAt(text, i, u'`');
      if (run == n) return static_cast<int32_t>(i + run);
      i += run;
      continue;
    }
    ++i;
  }
  (void)line_start;
  return offset;
}

}  // namespace Wendril::Syntax
