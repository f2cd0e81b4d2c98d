/*
 * Turns layout text into layers in stages: CR LF becomes LF, the lines are cut out and the blank
 * ones at both ends dropped, then each line left loses the shared indentation and becomes a row of
 * cells. The lines are views into a local copy of the text, while the cells are strings of their
 * own, so the result does not depend on that copy. Shared and Layers must agree on what a blank
 * line is, since Shared's result is a valid cut only for the lines it measured.
 */
#include "Wendril.Syntax/Text/MaskLayout.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax::MaskLayout {

namespace {

// One cell per text element. Plain ASCII needs no break iterator: every
// character is its own element.
Row Cells(std::u16string_view line) {
  Row row;
  bool ascii = true;
  for (char16_t c : line) ascii = ascii && c < 0x80;
  if (ascii) {
    for (char16_t c : line) row.emplace_back(1, c);
    return row;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) {
    // Without a break iterator each UTF-16 unit becomes a cell, so the row still holds the whole
    // line.
    for (char16_t c : line) row.emplace_back(1, c);
    return row;
  }
  // Borrows the line's units without copying them (false: no terminating NUL), so the line must
  // outlive the iteration. Boundaries are UTF-16 offsets and fit substr directly.
  const icu::UnicodeString text(false, line.data(), static_cast<int32_t>(line.size()));
  it->setText(text);
  int32_t start = it->first();
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
    row.emplace_back(line.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
  }
  return row;
}

int LeadingBlanks(std::u16string_view line) {
  int count = 0;
  while (static_cast<size_t>(count) < line.size() && Trimming::IsBlank(line[count])) ++count;
  return count;
}

}  // namespace

int Shared(const std::vector<std::u16string_view>& lines) {
  // -1 stands for no line measured yet, as 0 is a real result. Lines indented by 4 and 2 with an
  // empty one between give 2, not 0.
  int shared = -1;
  for (auto line : lines) {
    if (Trimming::IsWhiteSpaceOnly(line)) continue;
    const int blanks = LeadingBlanks(line);
    if (shared < 0 || blanks < shared) shared = blanks;
  }
  return shared < 0 ? 0 : shared;
}

std::vector<Layer> Layers(std::u16string_view layout, bool keep_indentation) {
  std::u16string text;
  text.reserve(layout.size());
  for (size_t i = 0; i < layout.size(); ++i) {
    // A CR is dropped only before an LF; a lone one stays a character of its line.
    if (layout[i] == u'\r' && i + 1 < layout.size() && layout[i + 1] == u'\n') continue;
    text += layout[i];
  }
  std::vector<std::u16string_view> lines;
  const std::u16string_view all(text);
  // A final LF yields one more, empty line, and an empty text yields a single empty line; the
  // trimming below drops both.
  for (size_t at = 0;;) {
    const size_t lf = all.find(u'\n', at);
    lines.push_back(
        all.substr(at, lf == std::u16string_view::npos ? std::u16string_view::npos : lf - at));
    if (lf == std::u16string_view::npos) break;
    at = lf + 1;
  }
  size_t first = 0;
  size_t last = lines.size();
  while (first < last && Trimming::IsWhiteSpaceOnly(lines[first])) ++first;
  while (last > first && Trimming::IsWhiteSpaceOnly(lines[last - 1])) --last;
  lines = std::vector<std::u16string_view>(lines.begin() + static_cast<std::ptrdiff_t>(first),
                                           lines.begin() + static_cast<std::ptrdiff_t>(last));

  const int indent = keep_indentation ? 0 : Shared(lines);
  std::vector<Layer> layers;
  Layer current;
  for (auto line : lines) {
    if (Trimming::IsWhiteSpaceOnly(line)) {
      // Several blank lines in a row make one break: after the first, the current layer is empty
      // and nothing is pushed.
      if (!current.empty()) layers.push_back(std::move(current));
      current.clear();
      continue;
    }
    // Every non-blank line has at least the shared indentation.
    current.push_back(Cells(line.substr(static_cast<size_t>(indent))));
  }
  if (!current.empty()) layers.push_back(std::move(current));
  return layers;
}

}  // namespace Wendril::Syntax::MaskLayout
