// The static rules about component types that every reader shares (the code
// parser, the checker, the editor, the type declarations, the page renderer
// and the component sources): what a component type is, its render methods
// and the surfaces they draw on, component files, and the fenced block a
// render may return instead of a value.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Grammar/StringBlock.h"
#include "Wendril.Syntax/Markup/DecodedText.h"

namespace Wendril::Syntax {

class MarkupDocument;
class MarkupElement;

struct ComponentScript {
  // Tried in this order where a declaration may start inside a type or model body.
  static constexpr std::array<std::u16string_view, 4> NestedDeclarationWords = {u"type", u"model",
                                                                                u"enum", u"error"};
  static constexpr std::array<std::u16string_view, 4> Surfaces = {u"page", u"window", u"terminal",
                                                                  u"document"};
  // In search order.
  static constexpr std::array<std::u16string_view, 4> FileExtensions = {u".wendril", u".wd.xml",
                                                                        u".html", u".md"};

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
  static std::u16string NoRenderFor(std::u16string_view type, std::u16string_view surface);

  // A type, model, enum or error declared inside a component type.
  static bool IsNestedDeclaration(const MarkupElement* element);
  static std::u16string NestedOnlyInComponent(const MarkupElement& element);
  // The surface of a package's elements (exact package names), or none.
  static std::optional<std::u16string_view> SurfaceOfElement(std::u16string_view package);
  // The surface at an element: its render method's, or the first ancestor's
  // that belongs to a surface; none at the top, and none (with
  // `in_other_function` set) inside another function.
  static std::optional<std::u16string> SurfaceAround(const MarkupElement& element,
                                                     ElementSurface lookup,
                                                     bool& in_other_function);
  // As SurfaceAround, except that outside any function it is the terminal.
  static std::optional<std::u16string> SurfaceAt(const MarkupElement& element,
                                                 ElementSurface lookup);
  static std::vector<std::u16string> RenderSurfaces(const MarkupElement& type,
                                                    ElementSurface lookup);
  // Every element inside, depth first, each before its children.
  static std::vector<const MarkupElement*> Within(const MarkupElement& element);

  // A component file's name without its component extension.
  static std::u16string Tag(std::u16string_view path);
  static std::vector<std::u16string> Paths(std::u16string_view folder, std::u16string_view name);
  using Exists = std::function<bool(std::u16string_view path)>;
  using ReadText = std::function<std::optional<std::u16string>(std::u16string_view path)>;
  // The component file to use: a script that declares the component wins
  // over a page file beside it; else whichever exists.
  static std::optional<std::u16string> FindFile(std::u16string_view folder,
                                                std::u16string_view name, const Exists& exists,
                                                const ReadText& read);
  // The top-level component type for a component name ("site-nav" finds
  // SiteNav or SiteNavComponent, in any letter case), or null.
  static const MarkupElement* FindType(const MarkupDocument& document, std::u16string_view name);

  // The return type a method declares, or a component method's own.
  static std::optional<std::u16string> Returns(const MarkupElement& element);
  // The fenced block that opens a value when only white space follows it.
  static std::optional<StringBlock> LeadingBlock(std::u16string_view value);
  static std::optional<StringBlock> HtmlBlock(const MarkupElement& method,
                                              std::u16string_view value);
  static std::optional<StringBlock> StyleBlock(const MarkupElement& method,
                                               std::u16string_view value);
  // A block whose language gives a Markdown or LaTeX value.
  static bool IsSource(const StringBlock& block);
  static std::optional<StringBlock> SourceBlock(const MarkupElement& method,
                                                std::u16string_view value);
  // The block's body with the script offsets of its characters.
  static DecodedText BlockText(const StringBlock& block, const DecodedText& value);
  struct LatexValue {
    DecodedText Expression;
    // Indexes of the braces in the body.
    std::int32_t Open = 0;
    std::int32_t Close = 0;
  };
  // The `{ $name }` values of a LaTeX body; braces of LaTeX itself are left.
  static std::vector<LatexValue> LatexValues(const DecodedText& body);
};

}  // namespace Wendril::Syntax
