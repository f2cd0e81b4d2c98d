// Turns the "@if" and "@each" directives on a page's tags into the ordinary
// tree: an "if" element with "test", a "for" element with "each", "in" and
// "at", around the tag. The markup parser runs Wrap after a page parse; the
// page template engine reads "@each" arguments with ReadEach.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Syntax/Markup/DirectiveProblem.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"

namespace Wendril::Syntax {

struct ElementDirectives {
  struct EachReading {
    std::vector<DirectiveProblem> Problems;
    TextSpan ListSpan{};
    std::optional<TextSpan> AsSpan;
    std::optional<TextSpan> AtSpan;
  };
  using Range = std::pair<int32_t, int32_t>;
  using Report = std::function<void(TextSpan, const std::u16string&)>;

  // Rewrites `nodes` in place; `parent` owns the list (null at top level).
  static void Wrap(MarkupNodeList& nodes, MarkupElement* parent, const Report& report);
  static EachReading ReadEach(std::u16string_view text);
  // (start, end) ranges between commas outside quotes and brackets.
  static std::vector<Range> Split(std::u16string_view text);
  static Range Trim(std::u16string_view text, Range range);
  static DecodedText Slice(const DecodedText& decoded, TextSpan span);
};

}  // namespace Wendril::Syntax
