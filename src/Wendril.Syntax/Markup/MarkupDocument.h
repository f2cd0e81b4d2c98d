// The result of parsing a script (either form) or a page: the top-level nodes,
// the front matter of a Markdown page, and every problem found. The document
// owns its nodes; once parsed it is read-only and shared between threads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Wendril.Syntax/Markup/FrontMatter.h"
#include "Wendril.Syntax/Markup/MarkupArena.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/Diagnostic.h"
#include "Wendril.Syntax/Text/SourceText.h"

namespace Wendril::Syntax {

enum class DocumentKind : uint8_t { Script = 0, HtmlPage = 1, MarkdownPage = 2 };
enum class SourceSyntax : uint8_t { Xml = 0, Code = 1 };

class MarkupDocument {
 public:
  std::shared_ptr<const SourceText> Source;
  // Holds the nodes the parser made; declared before the node lists so that
  // it is freed after them.
  std::unique_ptr<MarkupArena> Arena = std::make_unique<MarkupArena>();
  MarkupNodeList Nodes;
  std::optional<Wendril::Syntax::FrontMatter> FrontMatter;
  std::vector<Diagnostic> Diagnostics;
  // Code form only: the function blocks by the offset of their opening brace.
  // The elements are owned by their element's FunctionBlocks.
  std::map<int32_t, MarkupElement*> FunctionBlocks;
  DocumentKind Kind = DocumentKind::Script;
  SourceSyntax Syntax = SourceSyntax::Xml;

  // Every node, depth first: an element, its children, its function blocks.
  // A document read through const (a loaded one, shared between requests)
  // hands out const nodes; only whoever still builds it changes them.
  std::vector<const MarkupNode*> DescendantNodes() const;
  std::vector<MarkupNode*> DescendantNodes();
  std::vector<const MarkupElement*> DescendantElements() const;
  std::vector<MarkupElement*> DescendantElements();
  // The innermost element at an offset; an offset on an element's "<" finds its parent.
  const MarkupElement* FindElementAt(int32_t offset) const;
  MarkupElement* FindElementAt(int32_t offset);
};

}  // namespace Wendril::Syntax
