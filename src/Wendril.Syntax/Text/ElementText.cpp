/*
 * Tidies a block of text in one pass over its lines: line ends are unified, outer blank lines
 * dropped, then the shared indentation is measured and cut.
 */
#include "Wendril.Syntax/Text/ElementText.h"

#include <vector>

#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax::ElementText {

std::u16string Tidy(std::optional<std::u16string_view> text) {
  if (!text || text->empty()) return {};
  std::u16string joined;
  joined.reserve(text->size());
  for (size_t i = 0; i < text->size(); ++i) {
    // Only the CR of a CR LF pair is dropped; a lone CR stays in its line.
    if ((*text)[i] == u'\r' && i + 1 < text->size() && (*text)[i + 1] == u'\n') continue;
    joined += (*text)[i];
  }
  std::vector<std::u16string_view> lines;
  const std::u16string_view all(joined);
  for (size_t at = 0;;) {
    const size_t lf = all.find(u'\n', at);
    if (lf == std::u16string_view::npos) {
      lines.push_back(all.substr(at));
      break;
    }
    lines.push_back(all.substr(at, lf - at));
    at = lf + 1;
  }
  size_t first = 0;
  size_t last = lines.size();
  while (first < last && Trimming::IsWhiteSpaceOnly(lines[first])) ++first;
  while (last > first && Trimming::IsWhiteSpaceOnly(lines[last - 1])) --last;
  if (first == last) return {};
  if (last - first == 1) return std::u16string(Trimming::Trim(lines[first]));

  // The first line often follows the start tag, so its indentation says
  // nothing about the block's.
  size_t indent = std::u16string_view::npos;
  // The last line kept isn't blank, so at least one line sets the indent. With indentations of 4
  // and 6 it becomes 4, and the second line keeps 2. A tab counts as one.
  for (size_t k = first + 1; k < last; ++k) {
    if (Trimming::IsWhiteSpaceOnly(lines[k])) continue;
    size_t count = 0;
    while (count < lines[k].size() && CharClass::IsWhiteSpace(lines[k][count])) ++count;
    indent = std::min(indent, count);
  }
  std::u16string out(Trimming::Trim(lines[first]));
  for (size_t k = first + 1; k < last; ++k) {
    const std::u16string_view line = lines[k];
    // A blank line may be shorter than the indent, where substr would throw.
    const std::u16string_view cut =
        line.size() < indent ? Trimming::TrimStart(line) : line.substr(indent);
    out += u'\n';
    out += Trimming::TrimEnd(cut);
  }
  return out;
}

}  // namespace Wendril::Syntax::ElementText
