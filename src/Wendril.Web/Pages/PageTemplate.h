// The page template parser: a forgiving HTML reader that turns a page,
// component or Markdown page into a tree of PageNodes, keeps braced
// expressions inside texts, rewrites "@if"/"@each" into control elements and
// tidies the white space around control elements. Used by the renderer
// through the parse cache (PageParses).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "Wendril.Web/Pages/PageNode.h"

namespace Wendril::Web {

struct PageTemplate {
  // Fails only with a PageException for the few attribute errors.
  static PageNodeList Parse(std::u16string_view text, std::int32_t first_line, bool markdown);

  static bool OwnLine(std::u16string_view name);
  static bool IsNameChar(char16_t c);
  // The position of the "}" matching a "{" just before `start`, or -1.
  static std::int32_t FindExpressionEnd(std::u16string_view text, std::int32_t start);

  // Every non-raw text of the list in document order (not inside verbatim
  // elements), with whether an element follows it directly in its own list.
  using TextVisit = std::function<void(PageText& text, bool followed_by_element)>;
  static void Texts(PageNodeList& nodes, const TextVisit& visit);
  static std::int32_t MinLineIndent(PageNodeList& nodes);
  static void RemoveIndent(PageNodeList& nodes, std::int32_t count);
};

}  // namespace Wendril::Web
