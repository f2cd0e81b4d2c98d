/*
 * Walks the elements of a statement block for a throw or a return with a value, and words the
 * message for a block that gives null.
 */
#include "Wendril.Syntax/Metadata/BlockValues.h"

#include <vector>

#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax {

bool BlockValues::GivesValue(const MarkupElement& block) {
  // Depth first without recursion: blocks can nest deeply.
  std::vector<const MarkupElement*> stack;
  auto push_children = [&stack](const MarkupElement& e) {
    // Children go on in reverse, so they come off the stack in source order.
    for (auto it = e.Children.rbegin(); it != e.Children.rend(); ++it)
      if (const MarkupElement* child = AsElement(it->get())) stack.push_back(child);
  };
  push_children(block);
  while (!stack.empty()) {
    const MarkupElement* e = stack.back();
    stack.pop_back();
    if (e->Name == u"throw") return true;
    if (e->Name == u"return") {
      // A return with no value or a blank one doesn't end the search: a later throw or return
      // still counts.
      const std::u16string_view* value = e->GetAttributeValue(u"value");
      if (value && !Trimming::IsWhiteSpaceOnly(*value)) return true;
      continue;
    }
    // A nested function's returns are its own.
    if (e->Name == u"fn") continue;
    push_children(*e);
  }
  return false;
}

std::u16string BlockValues::NoValue(std::u16string_view parameter, const MarkupElement& block) {
  bool empty = true;
  // Only elements count as content, so a block whose children are all other nodes is called empty.
  for (const auto& child : block.Children) empty = empty && !AsElement(child.get());
  std::u16string out = empty ? u"This fn block is empty" : u"This fn block never returns a value";
  return out + u", so it gives null each time it is called, and '" + std::u16string(parameter) +
         u"' uses what it gives. Return a value: fn(item) { return ... }, or write fn(item) => "
         u"value.";
}

}  // namespace Wendril::Syntax
