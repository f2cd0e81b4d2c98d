// One lexer token: kind, text, span, and the advice (a message the parser
// must report) with its span. Made by Lexer; read by the expression parser,
// the code parser, the formatter and the editor features. A token's text may
// view the lexer's source text, so a token lives no longer than that text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Wendril.Syntax/Grammar/TokenKind.h"
#include "Wendril.Syntax/Grammar/TokenText.h"
#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {

struct Token {
  Token() = default;
  Token(TokenKind kind, TokenText text, TextSpan span)
      : Text(std::move(text)), Kind(kind), Span(span), AdviceSpan(span) {}

  // See TokenKind: for strings the decoded content, for variables and
  // commands the name without its sigil; never null.
  TokenText Text;
  // Set on error tokens, on a string without its closing quote, on a text
  // block with a problem, and on the end-of-input token of an unclosed block
  // comment.
  std::optional<TokenText> Advice;
  // For a string made from a fenced text block: the block's tag (empty when
  // it has none); null for every other token.
  std::optional<TokenText> BlockTag;
  TokenKind Kind = TokenKind::EndOfInput;
  TextSpan Span{};
  // Where the advice applies: Span, except for a text block whose problem
  // names a narrower place.
  TextSpan AdviceSpan{};

  // Punctuation spelt exactly so (ordinal); words never match.
  bool Is(std::u16string_view text) const {
    return Kind == TokenKind::Punctuation && Text.View() == text;
  }
  // Kind name, the text in quotes and the span: Number '42' [0..2).
  std::u16string ToString() const;
};

}  // namespace Wendril::Syntax
