// The checker's reading of a type that extends `Mask`: the cells, rows and
// layers its `layout` picture draws, with their source spans, and what each
// character of its `symbols` map stands for. Read on demand from a `type`
// element; the mask checks, inference of mask arguments and the editor's
// hover read it. Reports nothing itself.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Expressions/ExprNode.h"
#include "Wendril.Syntax/Markup/DecodedText.h"
#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {
class MarkupElement;
}

namespace Wendril::Language {

enum class MaskMeaning : uint8_t {
  Itself = 0,
  Value = 1,
  Pattern = 2,
  Test = 3,
  Any = 4,
  Nothing = 5,
  Same = 6
};

class MaskDeclaration {
 public:
  struct Cell {
    std::u16string Symbol;
    Syntax::TextSpan Span{};
    int32_t Layer = 0;
    int32_t Row = 0;
    int32_t Column = 0;
    bool operator==(const Cell&) const = default;
  };
  struct Layer {
    int32_t Index = 0;
    int32_t Rows = 0;
    Syntax::TextSpan FirstLine{};
    bool operator==(const Layer&) const = default;
  };
  struct Symbol {
    std::u16string Character;
    Syntax::TextSpan KeySpan{};
    Syntax::TextSpan ValueSpan{};
    MaskMeaning Meaning = MaskMeaning::Value;
    std::u16string Written;
    bool operator==(const Symbol&) const = default;
  };

  const Syntax::MarkupElement* TypeElement = nullptr;
  const Syntax::MarkupElement* LayoutField = nullptr;
  const Syntax::MarkupElement* SymbolsField = nullptr;
  std::vector<Cell> Cells;
  std::vector<std::u16string> CellCharacters;
  std::vector<Layer> LayerList;
  int32_t Layers = 1;
  std::vector<Symbol> SymbolList;
  std::map<std::u16string, Symbol> Symbols;
  std::optional<std::u16string> Regex;
  std::optional<Syntax::TextSpan> SymbolsMapSpan;
  Syntax::TextSpan LayoutSpan{};

  // Null unless the element is a `type` extending `Mask`.
  static std::unique_ptr<MaskDeclaration> Read(const Syntax::MarkupElement* type);

  MaskMeaning MeaningOf(std::u16string_view character) const;
  bool IsAny(std::u16string_view character) const;
  static MaskMeaning MeaningOf(Syntax::ExprPtr value);

  // What a layout text draws.
  struct Drawing {
    std::vector<Cell> Cells;
    std::vector<Layer> Layers;
  };
  static Drawing CellsOf(const Syntax::DecodedText& layout);
  static Syntax::TextSpan Trimmed(const Syntax::DecodedText& value);

  // The hover picture in Markdown; none without a regex or any cell.
  std::optional<std::u16string> Picture() const;
  std::u16string Describe(std::u16string_view character) const;
};

}  // namespace Wendril::Language
