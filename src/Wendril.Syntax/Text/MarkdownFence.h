// Markdown code fences long enough for the text they hold: one backtick
// more than the longest run inside, and at least three.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Wendril::Syntax::MarkdownFence {

int LongestRun(std::u16string_view text);
// Fence, language, LF, text, LF, fence.
std::u16string Wrap(std::u16string_view language, std::optional<std::u16string_view> text);

}  // namespace Wendril::Syntax::MarkdownFence
