// The "---" block at the top of a Markdown page: one entry per "name: value"
// line, with spans, read by the page renderer for titles and layouts.
#pragma once

#include <string>
#include <vector>

#include "Wendril.Syntax/Markup/DecodedText.h"
#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {

struct FrontMatterEntry {
  std::u16string Name;
  TextSpan NameSpan{};
  // The rest of the line after the colon and its blanks, not decoded.
  DecodedText Value;
};

struct FrontMatter {
  std::vector<FrontMatterEntry> Entries;
  // From 0 up to, not including, the line feed that ends the closing "---".
  TextSpan Span{};
};

}  // namespace Wendril::Syntax
