// Markdown pages: the shared CommonMark pipeline (cmark-gfm with its
// extensions), the front matter reader, the escaping of values interpolated
// into Markdown and the removal of common indentation from inserted blocks.
// Used by the renderer for ".md" pages and the markdown element.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Web {

struct PageMarkdown {
  struct Split {
    // A map of text keys to values (the last of a repeated key wins).
    Core::Value FrontMatter;
    std::u16string Body;
    std::int32_t BodyLine = 1;
  };

  static std::u16string ToHtml(std::u16string_view text);
  // Fails with a PageException for a block line that is not "key: value".
  static Split SplitFrontMatter(std::u16string_view text);
  static Core::Value ParseScalar(std::u16string_view trimmed);
  static std::u16string Escape(std::u16string_view text);
  static std::u16string Dedent(std::u16string_view text);
};

}  // namespace Wendril::Web
