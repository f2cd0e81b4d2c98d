// Questions about a type declaration's body in the markup tree: its fields,
// its construct block, which fields are inputs, private members, and where a
// literal value starts in a field line of the code form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax {

class MarkupElement;

struct TypeBody {
  static const MarkupElement* Constructor(const MarkupElement* type);
  // In document order, the construct block's fields at its place.
  static std::vector<const MarkupElement*> Fields(const MarkupElement* type);
  static bool IsPrivate(const MarkupElement* element);
  static bool IsInput(const MarkupElement* field);
  static std::vector<const MarkupElement*> Inputs(const MarkupElement* type);
  static std::u16string PrivateMessage(std::u16string_view member, std::u16string_view type);
  static bool ValueAt(std::u16string_view text, int32_t offset);
};

}  // namespace Wendril::Syntax
