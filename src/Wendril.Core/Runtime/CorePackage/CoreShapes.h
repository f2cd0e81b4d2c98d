// The model of cells that ->shapes() searches, shared by the built-in shapes, the mask search
// and the regex layouts: the cells of the input, how a cell is tested against a meaning, the
// call's blank, and the points and matches given back to the script.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core::ShapeSearch {

// One cell of a mask layout or of a match position.
struct MaskCell {
  std::int32_t Layer = 0;
  std::int32_t Row = 0;
  std::int32_t Column = 0;
  // The layout character or the regex group name; empty with `HasSymbol` false for none.
  std::u16string Symbol;
  bool HasSymbol = true;
  bool operator==(const MaskCell&) const = default;
};

// A cell as read along a line.
struct LineCell {
  Value Cell;
  std::int32_t Layer = 0;
  std::int32_t Row = 0;
  std::int32_t Column = 0;
};

// The input of a search: layers of rows of cell values, each unwrapped one step.
struct Cells {
  std::vector<std::vector<std::vector<Value>>> Layers;
  // 1 for a list of values, 2 for a grid, 3 for a 3D list.
  int Dimensions = 1;

  static Cells Of(const std::vector<Value>& input);
  std::size_t Rows(std::size_t layer) const { return Layers[layer].size(); }
  std::size_t Width(std::size_t layer) const;
  bool TryGet(std::int64_t layer, std::int64_t row, std::int64_t column, Value& value) const;
  // Rows left to right; turned, also right to left and the columns either way.
  std::vector<std::vector<LineCell>> Lines(bool turned) const;
};

// The call's blank: the cells that fit anything.
class Blank {
 public:
  Blank(CallContext& context, const Value* given);
  bool Given() const { return given_; }
  bool Is(const Value& cell) const;

 private:
  CallContext& context_;
  Value value_;
  bool given_ = false;
};

// Whether a cell fits a meaning: any, same (and its narrowing), a regex, a function or a value.
bool SymbolMatches(CallContext& context, const Value& meaning, const Value& cell);

// The point map { layer?, row, column, value, symbol }.
Value Point(const Cells& cells, const MaskCell& cell, const Value& value);
// The match map { kind, points }.
Value Match(std::u16string_view kind, std::vector<Value> points);
// A list gives its items unwrapped, anything else a one-item list of it.
std::vector<Value> OneOrMany(const Value& value);

// Text as cells: a grid, or a 3D list when blank lines separate layers.
Value TextCells(std::u16string_view text);

// The matches of every mask of the argument, sharing one key set.
std::vector<Value> MaskMatches(CallContext& context, const std::vector<Value>& input,
                               const Value& masks, bool rotated, bool repeated, const Blank& blank);
// The matches of one mask whose layout is a regex.
void RegexMaskMatches(CallContext& context, const Cells& cells, std::u16string_view mask_name,
                      const Value& regex, bool rotated, bool repeated, const Blank& blank,
                      std::unordered_set<std::u16string>& keys, std::vector<Value>& out);

// "layer,row,column" of each cell joined by ";".
std::u16string PositionKey(const std::vector<MaskCell>& cells, bool with_symbol);

}  // namespace Wendril::Core::ShapeSearch
