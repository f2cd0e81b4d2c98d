// Reads a code-form call written where a statement stands (send(to: "a"))
// back into the element it spells, so that a statement inside an expression
// block runs as that element. It sits above the code parser, which reads the
// call; tests may hand in a parser of their own.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"

namespace Wendril::Syntax {

class DecodedText;
class ElementInfo;
class ExprNode;
class MarkupElement;
class SourceText;

// A detached element with the arena its nodes live in, which it keeps alive.
struct StatementElement {
  std::unique_ptr<MarkupArena> Arena;
  // Declared after the arena, so it is destroyed first.
  std::unique_ptr<MarkupElement> Element;
};

struct StatementElements {
  using Lookup = std::function<const ElementInfo*(std::u16string_view name)>;
  // Parses code-form source into a document; never throws for syntax errors.
  using CodeParse = MarkupDocument (*)(std::shared_ptr<const SourceText> source);

  // The detached element, its attribute values normalised with its
  // description; null when the call spells no element (or `parse` is null).
  static std::optional<StatementElement> Read(const DecodedText& text, const ExprNode* call,
                                              const Lookup& lookup,
                                              CodeParse parse = &CodeParser::Parse);
};

}  // namespace Wendril::Syntax
