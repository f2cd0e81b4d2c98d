// Turns one piece of expression text into an expression tree. Every entry
// point runs a fresh parse and returns a ParseResult; nothing is thrown and
// only the parser's first error is kept. Called by the markup and code
// parsers, templates, the interpreter, the analyzer and the formatter.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ParseResult.h"

namespace Wendril::Syntax {

struct ExpressionParser {
  // Shared texts are parsed without a copy, and the result's Text is the
  // same pointer; a null text parses as empty and stays null in the result.
  using SharedText = std::shared_ptr<const std::u16string>;

  // With `arena`, the nodes go into that arena and the result's Arena stays
  // null: the caller holds the arena (and the text) as long as the nodes.
  static ParseResult ParseExpression(SharedText text,
                                     const std::shared_ptr<NodeArena>& arena = nullptr);
  static ParseResult ParseExpression(std::u16string_view text);
  static ParseResult ParseExpressionList(SharedText text,
                                         const std::shared_ptr<NodeArena>& arena = nullptr);
  static ParseResult ParseExpressionList(std::u16string_view text);
  static ParseResult ParseStatements(SharedText text,
                                     const std::shared_ptr<NodeArena>& arena = nullptr);
  static ParseResult ParseStatements(std::u16string_view text);
  // A view read where it lies, the nodes put into `arena` (non-null): the
  // caller keeps the text as long as the arena, so nothing is copied, and
  // the result's Text and Arena stay null. Trees and errors are those of the
  // shared-text forms.
  static ParseResult ParseExpression(std::u16string_view text,
                                     const std::shared_ptr<NodeArena>& arena);
  static ParseResult ParseExpressionList(std::u16string_view text,
                                         const std::shared_ptr<NodeArena>& arena);
  static ParseResult ParseStatements(std::u16string_view text,
                                     const std::shared_ptr<NodeArena>& arena);
  static ParseResult ParseNamedArguments(SharedText text);
  static ParseResult ParseNamedArguments(std::u16string_view text);
  // One expression from `start` that must be followed by "}"; `end` is the
  // offset of that "}", or -1.
  // `nesting` is how deep the text sits inside other parses (a string's
  // { } parts); callers leave it 0.
  // With `arena` (a parse's own, when a string inside it is parsed), the
  // nodes go into that arena and the result's Arena stays null: the tree
  // that holds the string owns them.
  static ParseResult ParseEmbedded(SharedText text, int32_t start, int32_t& end, int nesting = 0,
                                   const std::shared_ptr<NodeArena>& arena = nullptr);
  static ParseResult ParseEmbedded(std::u16string_view text, int32_t start, int32_t& end);
  // In place, as the view forms of ParseExpression with an arena.
  static ParseResult ParseEmbedded(std::u16string_view text, int32_t start, int32_t& end,
                                   int nesting, const std::shared_ptr<NodeArena>& arena);
  // A $name or @command(...) reference written in text; `end` is the end of
  // what was read.
  static ParseResult ParseBareReference(SharedText text, int32_t start, int32_t& end,
                                        const std::shared_ptr<NodeArena>& arena = nullptr);
  static ParseResult ParseBareReference(std::u16string_view text, int32_t start, int32_t& end);
  static ParseResult ParseBareReference(std::u16string_view text, int32_t start, int32_t& end,
                                        const std::shared_ptr<NodeArena>& arena);

  static bool StartsWithNamedArgument(std::u16string_view text);
  // A one-line catch tail (catch [Type] [as name] =>) starts at `index`.
  static bool StartsArrowCatch(std::u16string_view text, int32_t index);

  // A dot shorthand's bracketed member rewritten into a method call on the
  // implicit item, the new nodes made in `arena`; the node itself when there
  // is nothing to rewrite.
  static ExprPtr DotMethodCalls(ExprPtr node, NodeArena& arena);
};

}  // namespace Wendril::Syntax
