// The page template tree: text runs and elements as the page template parser
// reads them. Built by PageTemplate::Parse on one thread, then frozen and
// shared by every render of the page (the parse cache hands out const trees).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Web {

struct PageNode {
  enum class NodeKind : std::uint8_t { Text = 0, Element = 1 };

  explicit PageNode(NodeKind kind) : Kind(kind) {}
  virtual ~PageNode() = default;

  NodeKind Kind;
  std::int32_t Line = 1;

  bool IsText() const { return Kind == NodeKind::Text; }
  bool IsElement() const { return Kind == NodeKind::Element; }
};

using PageNodeList = std::vector<std::unique_ptr<PageNode>>;

struct PageText : PageNode {
  PageText() : PageNode(NodeKind::Text) {}
  std::u16string Text;
  // Written out unchanged: comments, doctypes, script and style bodies, Markdown code.
  bool Raw = false;
};

struct PageAttribute {
  // Lower case.
  std::u16string Name;
  std::u16string WrittenName;
  // None for a bare attribute; quoted values without their quotes, braced ones with their braces.
  std::optional<std::u16string> Value;
  char16_t Quote = 0;
  bool IsDirective = false;
  std::int32_t HandlerIndex = -1;
};

struct PageElement : PageNode {
  PageElement() : PageNode(NodeKind::Element) {}
  std::int32_t Offset = 0;
  // Lower case.
  std::u16string Name;
  std::u16string WrittenName;
  std::vector<PageAttribute> Attributes;
  PageNodeList Children;
  bool SelfClosing = false;
  bool Void = false;

  const std::optional<std::u16string>* Attr(std::u16string_view name) const {
    for (const PageAttribute& a : Attributes) {
      if (a.Name == name) return &a.Value;
    }
    return nullptr;
  }
  bool HasAttr(std::u16string_view name) const { return Attr(name) != nullptr; }
  // The value text of an attribute, or none when it is missing or bare.
  std::optional<std::u16string> AttrText(std::u16string_view name) const {
    const auto* value = Attr(name);
    return value ? *value : std::nullopt;
  }
};

inline const PageText* AsText(const PageNode* node) {
  return node && node->IsText() ? static_cast<const PageText*>(node) : nullptr;
}
inline const PageElement* AsElement(const PageNode* node) {
  return node && node->IsElement() ? static_cast<const PageElement*>(node) : nullptr;
}

}  // namespace Wendril::Web
