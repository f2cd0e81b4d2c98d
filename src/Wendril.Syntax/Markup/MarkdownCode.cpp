/*
 * Finds where code ends by trying a fenced block first and an inline span second.
 * MarkdownCode::EndAt makes a scan for a single question, while a MarkdownCodeScan kept for a
 * whole page remembers its last failed inline search. Offsets should then be asked in ascending
 * order, because one before the remembered stretch is searched afresh.
 */
#include "Wendril.Syntax/Markup/MarkdownCode.h"

#include <algorithm>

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

// Checks the lines after the opening one for a closing run of at least n, indented by at most
// three spaces and followed only by white space. The result excludes the line feed; an unclosed
// fence runs to the end of the text.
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

// Backslashes pair up: two before a backtick escape each other and leave it active, three leave it
// escaped.
bool MarkdownCode::Escaped(std::u16string_view text, int32_t offset) {
  int32_t count = 0;
  for (int32_t i = offset - 1; i >= 0 && text[i] == u'\\'; --i) ++count;
  return count % 2 == 1;
}

int32_t MarkdownCode::EndAt(std::u16string_view text, int32_t offset) {
  return MarkdownCodeScan(text).EndAt(offset);
}

int32_t MarkdownCodeScan::EndAt(int32_t offset) {
  const std::u16string_view text = text_;
  if (offset < 0 || static_cast<size_t>(offset) >= text.size()) return offset;
  char16_t c = text[offset];
  if (c != u'`' && c != u'~') return offset;
  // Only the first character of a run can open code, so a run of three is not read again as two.
  if (offset > 0 && text[offset - 1] == c) return offset;
  auto at = static_cast<size_t>(offset);
  size_t n = RunAt(text, at, c);
  steps_ += static_cast<int64_t>(n);
  if (n >= 3 && MarkdownCode::IsFencePosition(text, offset)) {
    size_t line_end = LineEnd(text, at + n);
    steps_ += static_cast<int64_t>(line_end - at - n);
    bool info_has_backtick =
        c == u'`' && text.substr(at + n, line_end - at - n).find(u'`') != std::u16string_view::npos;
    // Three backticks, a, and three backticks on one line are no fence; the inline search ends
    // them at 7.
    if (!info_has_backtick) return FenceEnd(text, at, c, n);
  }
  if (c != u'`' || MarkdownCode::Escaped(text, offset)) return offset;
  const int32_t end = InlineEnd(at + n, n);
  return end < 0 ? offset : end;
}

int32_t MarkdownCodeScan::InlineEnd(size_t from, size_t n) {
  const std::u16string_view text = text_;
  // Read before without a closing run: the next run of length n in the
  // stretch, if any, closes; else the search stops where that one stopped.
  if (from >= read_from_ && from < read_to_) {
    ++steps_;
    auto it = runs_.find(n);
    if (it == runs_.end()) return -1;
    const std::vector<size_t>& starts = it->second;
    // Needs ascending starts, which the left-to-right scan below provides.
    auto next = std::lower_bound(starts.begin(), starts.end(), from);
    if (next == starts.end()) return -1;
    return static_cast<int32_t>(*next + n);
  }
  // Inline: the next run of exactly n backticks, not past a blank line.
  std::unordered_map<size_t, std::vector<size_t>> runs;
  size_t i = from;
  bool found = false;
  while (i < text.size()) {
    char16_t d = text[i];
    ++steps_;
    if (d == u'\n') {
      // The next line is blank when only white space stands before its end.
      size_t j = i + 1;
      while (j < text.size() && text[j] != u'\n' && CharClass::IsWhiteSpace(text[j])) ++j;
      steps_ += static_cast<int64_t>(j - i - 1);
      if (j >= text.size() || text[j] == u'\n') break;
      ++i;
      continue;
    }
    if (d == u'`') {
      size_t run = RunAt(text, i, u'`');
      steps_ += static_cast<int64_t>(run);
      if (run == n) {
        found = true;
        break;
      }
      // Runs of other lengths are kept for later searches: after an unmatched run of two at 0, a
      // run of one at 5 is already known.
      runs[run].push_back(i);
      i += run;
      continue;
    }
    ++i;
  }
  if (found) return static_cast<int32_t>(i + n);
  read_from_ = from;
  read_to_ = i;
  runs_ = std::move(runs);
  return -1;
}

}  // namespace Wendril::Syntax
