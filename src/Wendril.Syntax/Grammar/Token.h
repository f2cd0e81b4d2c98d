// One lexer token: kind, text, span, and the advice (a message the parser
// must report) with its span. Made by Lexer; read by the expression parser,
// the code parser, the formatter and the editor features. A token's text may
// view the lexer's source text, so a token lives no longer than that text.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Wendril.Syntax/Grammar/TokenKind.h"
#include "Wendril.Syntax/Grammar/TokenText.h"
#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {

// 48 bytes: the text (a view of the source but for decoded strings, text
// block bodies and names after a sigil), the span and the kind; the rare
// parts (advice, a text block's tag) live apart, so a parse's tokens stay
// small and most are copied without touching the heap.
struct Token {
  Token() = default;
  Token(TokenKind kind, TokenText text, TextSpan span)
      : Text(std::move(text)), Span(span), Kind(kind) {}
  Token(const Token& other)
      : Text(other.Text),
        Span(other.Span),
        Kind(other.Kind),
        rare_(other.rare_ ? std::make_unique<Rare>(*other.rare_) : nullptr) {}
  Token(Token&&) noexcept = default;
  Token& operator=(const Token& other) {
    if (this != &other) *this = Token(other);
    return *this;
  }
  Token& operator=(Token&&) noexcept = default;
  ~Token() = default;

  // See TokenKind: for strings the decoded content, for variables and
  // commands the name without its sigil; never null.
  TokenText Text;
  TextSpan Span{};
  TokenKind Kind = TokenKind::EndOfInput;

  // Set on error tokens, on a string without its closing quote, on a text
  // block with a problem, and on the end-of-input token of an unclosed block
  // comment; null otherwise.
  const TokenText* Advice() const { return rare_ && rare_->Advice ? &*rare_->Advice : nullptr; }
  // Where the advice applies: Span, except for a text block whose problem
  // names a narrower place.
  TextSpan AdviceSpan() const { return rare_ && rare_->Narrowed ? rare_->AdviceSpan : Span; }
  // For a string made from a fenced text block: the block's tag (empty when
  // it has none); null for every other token.
  const TokenText* BlockTag() const {
    return rare_ && rare_->BlockTag ? &*rare_->BlockTag : nullptr;
  }
  void SetAdvice(TokenText advice) { Rares().Advice = std::move(advice); }
  void SetAdvice(TokenText advice, TextSpan span) {
    Rare& rare = Rares();
    rare.Advice = std::move(advice);
    rare.AdviceSpan = span;
    rare.Narrowed = true;
  }
  void SetBlockTag(TokenText tag) { Rares().BlockTag = std::move(tag); }
  // Holds nothing to give back: its destructor would do nothing.
  bool Plain() const { return !rare_ && !Text.Owns(); }

  // Punctuation spelt exactly so (ordinal); words never match.
  bool Is(std::u16string_view text) const {
    return Kind == TokenKind::Punctuation && Text.View() == text;
  }
  // Kind name, the text in quotes and the span: Number '42' [0..2).
  std::u16string ToString() const;

 private:
  struct Rare {
    std::optional<TokenText> Advice;
    std::optional<TokenText> BlockTag;
    TextSpan AdviceSpan{};
    bool Narrowed = false;
  };
  Rare& Rares() {
    if (!rare_) rare_ = std::make_unique<Rare>();
    return *rare_;
  }
  std::unique_ptr<Rare> rare_;
};

}  // namespace Wendril::Syntax
