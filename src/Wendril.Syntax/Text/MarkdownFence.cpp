/*
 * Puts text in a Markdown code fence that no backtick run inside it can close, by measuring those
 * runs first.
 */
#include "Wendril.Syntax/Text/MarkdownFence.h"

#include <algorithm>

namespace Wendril::Syntax::MarkdownFence {

int LongestRun(std::u16string_view text) {
  int longest = 0;
  int run = 0;
  for (char16_t c : text) {
    run = c == u'`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

std::u16string Wrap(std::u16string_view language, std::optional<std::u16string_view> text) {
  const std::u16string_view body = text.value_or(std::u16string_view());
  // A body with a run of three backticks gets a fence of four; an absent text counts as an empty
  // body and gets three.
  const std::u16string fence(static_cast<size_t>(std::max(3, LongestRun(body) + 1)), u'`');
  std::u16string out = fence;
  out += language;
  out += u'\n';
  out += body;
  out += u'\n';
  out += fence;
  return out;
}

}  // namespace Wendril::Syntax::MarkdownFence
