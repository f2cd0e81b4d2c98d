// The few facts about component types that reading the code form needs: what
// a component type is, its render function, the surfaces it draws on and the
// declarations that may nest inside a type body.
#pragma once

#include <array>
#include <string_view>

namespace Wendril::Syntax {

class MarkupElement;

struct ComponentScript {
  // Tried in this order where a declaration may start inside a type or model body.
  static constexpr std::array<std::u16string_view, 4> NestedDeclarationWords = {u"type", u"model",
                                                                                u"enum", u"error"};
  static constexpr std::array<std::u16string_view, 4> Surfaces = {u"page", u"window", u"terminal",
                                                                  u"document"};

  // A "type" element whose extends is exactly "Component".
  static bool IsComponentType(const MarkupElement* element);
  // An "fn" named "render" (trimmed) whose parent is a component type.
  static bool IsRender(const MarkupElement* element);
  static bool IsSurface(std::u16string_view name);
};

}  // namespace Wendril::Syntax
