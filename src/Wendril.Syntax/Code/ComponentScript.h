// The few facts about component types that reading the code form needs: what
// a component type is, its render function, the surfaces it draws on and the
// declarations that may nest inside a type body.
#pragma once

#include <array>
#include <optional>
#include <string>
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

  // The surface that an element (named without the "Wendril." prefix) draws
  // on by the package that offers it, or none; the package catalogue answers.
  using ElementSurface = std::optional<std::u16string> (*)(std::u16string_view element);
  // The surface a render method draws on, or none: its surface attribute,
  // returns="Component" (a page), a leading html (page) or Markdown/LaTeX
  // (document) block in what it returns, else the first element inside it
  // that belongs to a surface (echo: the terminal). `lookup` may be null.
  static std::optional<std::u16string> SurfaceOf(const MarkupElement& render,
                                                 ElementSurface lookup);
  // "render" for a page, else "render(" + surface + ")": the name a
  // component type keeps the render method of that surface under.
  static std::u16string RenderKey(std::u16string_view surface);
  // "a page", "a window", "a document", else "the terminal".
  static std::u16string_view SurfacePhrase(std::u16string_view surface);
  static std::u16string NameTheSurface(std::u16string_view type);
  static std::u16string TwoRenders(std::u16string_view type, std::u16string_view surface);
};

}  // namespace Wendril::Syntax
