// The places of refined values read into a typed list, so that the type's
// own methods can read .ahead (the value after this one) and .behind (the
// value before), and the texts of the errors and editor messages about them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Syntax {
class MarkupElement;
}

namespace Wendril::Core {

class RefinedType;
class ListObject;
class ITypeScope;

// A method of a declared type as its declaring element, until the
// interpreter makes a function of it.
class MethodElement final : public HeapObject {
 public:
  explicit MethodElement(const Syntax::MarkupElement* element) noexcept
      : HeapObject(ValueKind::Host), Element(element) {}
  const Syntax::MarkupElement* const Element;
  std::u16string_view ClassName() const override { return u"method"; }
};

struct Neighbours {
  // Inline, with the lengths first: every member read and store asks it.
  static bool IsName(std::u16string_view name) {
    using namespace std::string_view_literals;
    return (name.size() == 5 && name == u"ahead"sv) || (name.size() == 6 && name == u"behind"sv);
  }
  static std::u16string Description(std::u16string_view name);
  // A leading-dot .ahead or .behind in the text, not a member of a named value.
  static bool Mentions(std::u16string_view text);
  static bool Mentions(const Syntax::MarkupElement& element);
  // Gives the list's refined values their places in it.
  static void Link(ListObject& list);
  // The neighbour, or null at either end; a Value error for a value made alone.
  static Value Read(const Value& value, std::u16string_view name);
  static const RefinedType& RootOf(const RefinedType& type);
  // The value at a place of a linked list, knowing its place there.
  static Value Placed(const std::shared_ptr<const std::vector<Value>>& list, std::size_t place);
  // The root type when the scope may read neighbours; a Name error otherwise.
  static const RefinedType& Guard(const Value& value, std::u16string_view name,
                                  const ITypeScope* scope);
  // The same, given what `this` holds where the read is (none: nothing).
  static const RefinedType& Guard(const Value& value, std::u16string_view name, const Value& self);
  // "ahead" or "behind", whichever the element's texts mention first.
  static std::u16string FirstRead(const Syntax::MarkupElement& element);
  static std::u16string MadeAlone(std::u16string_view method, std::u16string_view type_name,
                                  std::u16string_view root, std::u16string_view name);
  // Whether a method value mentions a neighbour (the refined types' hook).
  static bool MethodMentions(const Value& function);
};

}  // namespace Wendril::Core
