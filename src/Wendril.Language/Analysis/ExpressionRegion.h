// One stretch of a document that holds code: an attribute's expression, an
// expression list, statement text or a `{ }` template, with its decoded text
// (positions map back to the source), its parse, the element and attribute it
// belongs to and the scope in force there. Made by the walk, kept by the
// DocumentAnalysis.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Wendril.Syntax/Expressions/ParseResult.h"
#include "Wendril.Syntax/Expressions/Template.h"
#include "Wendril.Syntax/Markup/DecodedText.h"

namespace Wendril::Syntax {
class MarkupElement;
class MarkupAttribute;
}  // namespace Wendril::Syntax

namespace Wendril::Language {

namespace Analysis {
class Scope;
}

enum class RegionKind : uint8_t {
  Expression = 0,
  ExpressionList = 1,
  Statements = 2,
  Template = 3
};

class ExpressionRegion {
 public:
  // The region's decoded text, read where it lives (in the tree, or a slice
  // the analysis keeps for every run) instead of copied into each region.
  class SourceText {
   public:
    SourceText() : text_(&Empty()) {}
    explicit SourceText(const Syntax::DecodedText& text) : text_(&text) {}
    SourceText(Syntax::DecodedText&&) = delete;
    SourceText& operator=(const Syntax::DecodedText& text) {
      text_ = &text;
      return *this;
    }
    // A text that would be gone once the statement ends is never held.
    SourceText& operator=(Syntax::DecodedText&&) = delete;
    operator const Syntax::DecodedText&() const { return *text_; }
    const Syntax::DecodedText& Text() const { return *text_; }
    const std::u16string_view& Value() const { return text_->Value(); }
    Syntax::TextSpan SourceSpan() const { return text_->SourceSpan(); }
    int32_t ToSource(int32_t index) const { return text_->ToSource(index); }
    Syntax::TextSpan ToSource(Syntax::TextSpan span) const { return text_->ToSource(span); }
    int32_t FromSource(int32_t offset) const { return text_->FromSource(offset); }

   private:
    static const Syntax::DecodedText& Empty();
    const Syntax::DecodedText* text_;
  };

  // The region's parse, read where it is kept (the runs' parses of the tree's
  // texts, or one the analysis or the caller holds) instead of copied into
  // each region; an empty parse until one is given.
  class ParseRef {
   public:
    ParseRef() : parse_(&Empty()) {}
    explicit ParseRef(const Syntax::ParseResult& parse) : parse_(&parse) {}
    ParseRef(Syntax::ParseResult&&) = delete;
    ParseRef& operator=(const Syntax::ParseResult& parse) {
      parse_ = &parse;
      return *this;
    }
    // A parse that would be gone once the statement ends is never held.
    ParseRef& operator=(Syntax::ParseResult&&) = delete;
    const Syntax::ParseResult* operator->() const { return parse_; }
    operator const Syntax::ParseResult&() const { return *parse_; }

   private:
    static const Syntax::ParseResult& Empty();
    const Syntax::ParseResult* parse_;
  };

  ExpressionRegion() = default;
  // A region of `text` read as `kind`, given the parse the runs keep of it (or its template):
  // made so, it does not point at the empty text and parse first.
  ExpressionRegion(RegionKind kind, const Syntax::DecodedText& text,
                   const Syntax::ParseResult& parse, const Syntax::Template* made)
      : Kind(kind), Source(text), Parse(parse), Template(made) {}

  RegionKind Kind = RegionKind::Expression;
  SourceText Source;
  // Kinds 0 to 2.
  ParseRef Parse;
  // Kind 3; the parse the runs keep of the same text.
  const Syntax::Template* Template = nullptr;
  const Syntax::MarkupElement* Element = nullptr;
  const Syntax::MarkupAttribute* Attribute = nullptr;
  Analysis::Scope* Scope = nullptr;

  // The root expression nodes: the parse's, or each template segment's root.
  std::vector<Syntax::ExprPtr> Nodes() const;
  // The same roots, added to a list the caller keeps (and empties) from region to region.
  void AppendNodes(std::vector<Syntax::ExprPtr>& out) const;
  // The first of them, without copying the list; none when there are none.
  std::optional<Syntax::ExprPtr> FirstNode() const;
  // The spans of code inside the region, in decoded coordinates.
  std::vector<Syntax::TextSpan> CodeSpans() const;
  // A decoded index (clamped into the text) as a source offset.
  int32_t ToSource(int32_t index) const;
  Syntax::TextSpan ToSource(Syntax::TextSpan span) const;
};

}  // namespace Wendril::Language
