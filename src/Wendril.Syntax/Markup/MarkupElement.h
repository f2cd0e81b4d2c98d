// An element of the markup tree: name, attributes and children with the spans
// of its start tag, content and end tag. Both parsers build it; the
// interpreter, analyzer, formatter and editor features read it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Markup/ContentCache.h"
#include "Wendril.Syntax/Markup/MarkupAttribute.h"
#include "Wendril.Syntax/Markup/MarkupNode.h"

namespace Wendril::Syntax {

using MarkupNodeList = std::vector<std::unique_ptr<MarkupNode>>;

class MarkupElement final : public MarkupNode {
 public:
  MarkupElement() : MarkupNode(MarkupNodeKind::Element) {}
  // Frees the subtree without recursion, so that deeply nested input cannot
  // exhaust the stack.
  ~MarkupElement() override;

  std::u16string Name;
  std::vector<MarkupAttribute> Attributes;
  MarkupNodeList Children;
  // Statement-bodied function blocks of the code form; not in Children.
  std::vector<std::unique_ptr<MarkupElement>> FunctionBlocks;
  bool IsFunctionBlock = false;
  bool IsArmBody = false;
  bool IsOneLine = false;
  bool IsStartTagClosed = false;
  bool IsSelfClosing = false;
  bool IsDirectiveWrapper = false;
  TextSpan NameSpan{};
  TextSpan StartTagSpan{};
  std::optional<TextSpan> EndNameSpan;
  TextSpan ContentSpan{};
  // Source offset where the head ends, where the code form's "{" of the
  // element's block is sought (the code parser sets it); -1 when unknown.
  int32_t HeadEnd = -1;

  // First attribute of that name, ignoring case in both forms; null when none.
  const MarkupAttribute* GetAttribute(std::u16string_view name) const;
  MarkupAttribute* GetAttribute(std::u16string_view name);
  const std::u16string_view* GetAttributeValue(std::u16string_view name) const;
  // The first attribute of each of the names, as GetAttribute finds it, in one pass over the
  // attributes: for a reader that asks for several. `found` holds one place per name.
  void GetAttributes(std::span<const std::u16string_view> names,
                     std::span<const MarkupAttribute*> found) const;
  std::vector<const MarkupElement*> ChildElements() const;
  std::vector<MarkupElement*> ChildElements();
  bool HasOnlyText() const;
  const MarkupText* SingleText() const;
  // The description attribute, else the doc comment just before the element.
  std::optional<std::u16string> Documentation() const;
  // Parents, nearest first.
  std::vector<const MarkupElement*> Ancestors() const;
  std::u16string ToString() const { return u"<" + Name + u">"; }

  // The interpreter's cached content, or null before one is set.
  const ContentCache* CachedContent() const { return cache_.load(std::memory_order_acquire); }
  // Publishes the cache unless another thread did first; the one that stands
  // is returned (a losing cache is freed). Racing callers only repeat work.
  const ContentCache* SetCachedContent(std::unique_ptr<ContentCache> cache) const;

 private:
  mutable std::atomic<ContentCache*> cache_{nullptr};
};

// Checked downcasts over the node kinds.
inline MarkupElement* AsElement(MarkupNode* n) {
  return n && n->IsElement() ? static_cast<MarkupElement*>(n) : nullptr;
}
inline const MarkupElement* AsElement(const MarkupNode* n) {
  return n && n->IsElement() ? static_cast<const MarkupElement*>(n) : nullptr;
}
inline const MarkupText* AsText(const MarkupNode* n) {
  return n && n->IsText() ? static_cast<const MarkupText*>(n) : nullptr;
}
inline const MarkupComment* AsComment(const MarkupNode* n) {
  return n && n->IsComment() ? static_cast<const MarkupComment*>(n) : nullptr;
}

}  // namespace Wendril::Syntax
