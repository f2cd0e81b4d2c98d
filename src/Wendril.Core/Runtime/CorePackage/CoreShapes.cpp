// ->shapes(): the cells of text, lists, grids and 3D lists, the checks of its arguments, and
// the built-in shapes: squares, rectangles, lines and circles made by the cells that hold a
// value. Masks are searched in CoreMaskSearch.cpp, regex layouts in CoreRegexLayouts.cpp.
#include "Wendril.Core/Runtime/CorePackage/CoreShapes.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/MaskSymbols.h"
#include "Wendril.Core/Runtime/Values/NumberCast.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/MaskLayout.h"

namespace Wendril::Core {

using namespace Methods;

namespace ShapeSearch {
namespace {

// Marked as never returning, so the checks that call it can carry on without a return of their
// own.
[[noreturn]] void Mixed() {
  throw WendrilException(
      u"->shapes() looks through text, a list of values (one row), a grid (a list of rows) or a "
      u"3D list (a list of grids), with the same depth all the way through.",
      u"Argument");
}

bool IsList(const Value& value) { return Values::Unwrap(value).IsList(); }

std::vector<Value> UnwrappedItems(const Value& list) {
  std::vector<Value> items = Items(list);
  // With the items unwrapped here, later code can ask a cell for its kind directly.
  for (Value& item : items) item = Values::Unwrap(item);
  return items;
}

}  // namespace

// The depth is settled by the first item and its first item alone, and everything after that has
// to match it or Mixed throws. An empty input counts as one empty row, and [[]] as a grid. [[],
// [[1]]] is taken for a grid because its first row is empty, and is then refused for the list
// inside its second row.
Cells Cells::Of(const std::vector<Value>& input) {
  Cells cells;
  if (!input.empty() && IsList(input[0])) {
    const std::vector<Value> first = Items(input[0]);
    const bool three = !first.empty() && IsList(first[0]);
    cells.Dimensions = three ? 3 : 2;
    if (three) {
      for (const Value& layer : input) {
        if (!IsList(layer)) Mixed();
        std::vector<std::vector<Value>> rows;
        for (const Value& row : Items(layer)) {
          if (!IsList(row)) Mixed();
          rows.push_back(UnwrappedItems(row));
          for (const Value& cell : rows.back()) {
            if (cell.IsList()) Mixed();
          }
        }
        cells.Layers.push_back(std::move(rows));
      }
      return cells;
    }
    std::vector<std::vector<Value>> rows;
    for (const Value& row : input) {
      if (!IsList(row)) Mixed();
      rows.push_back(UnwrappedItems(row));
      for (const Value& cell : rows.back()) {
        if (cell.IsList()) Mixed();
      }
    }
    cells.Layers.push_back(std::move(rows));
    return cells;
  }
  cells.Dimensions = 1;
  std::vector<Value> row;
  for (const Value& item : input) {
    if (IsList(item)) Mixed();
    row.push_back(Values::Unwrap(item));
  }
  // A plain list is stored as one layer with one row, so code that reads Layers needs no separate
  // path for it.
  cells.Layers.push_back({std::move(row)});
  return cells;
}

// Rows may differ in length, so the width is that of the longest, and 0 for a layer without cells.
// The layer has to exist.
std::size_t Cells::Width(std::size_t layer) const {
  std::size_t width = 0;
  for (const auto& row : Layers[layer]) width = std::max(width, row.size());
  return width;
}

bool Cells::TryGet(std::int64_t layer, std::int64_t row, std::int64_t column, Value& value) const {
  // Positions are signed so that a caller may step past an edge and simply get false. The negative
  // ones have to go first, since the casts below would turn them into huge numbers. `value` is
  // left alone on false.
  if (layer < 0 || row < 0 || column < 0) return false;
  if (static_cast<std::size_t>(layer) >= Layers.size()) return false;
  const auto& rows = Layers[static_cast<std::size_t>(layer)];
  if (static_cast<std::size_t>(row) >= rows.size()) return false;
  const auto& cells = rows[static_cast<std::size_t>(row)];
  // Checked against this row's own length, as rows can be uneven.
  if (static_cast<std::size_t>(column) >= cells.size()) return false;
  value = cells[static_cast<std::size_t>(column)];
  return true;
}

// Gives each row as a line and, when turned, also each row backwards and each column down and up.
// Every cell carries its layer, row and column, so a match in a reversed line still knows where it
// lies.
std::vector<std::vector<LineCell>> Cells::Lines(bool turned) const {
  std::vector<std::vector<LineCell>> lines;
  for (std::size_t l = 0; l < Layers.size(); ++l) {
    const auto& rows = Layers[l];
    const std::size_t first = lines.size();
    for (std::size_t r = 0; r < rows.size(); ++r) {
      std::vector<LineCell> line;
      for (std::size_t c = 0; c < rows[r].size(); ++c) {
        line.push_back({rows[r][c], std::int32_t(l), std::int32_t(r), std::int32_t(c)});
      }
      lines.push_back(std::move(line));
    }
    if (!turned) continue;
    // The end is fixed before the loop because the loop adds to `lines`; starting at `first` keeps
    // the rows of earlier layers from being reversed again.
    const std::size_t last = lines.size();
    for (std::size_t i = first; i < last; ++i) {
      lines.emplace_back(lines[i].rbegin(), lines[i].rend());
    }
    const std::size_t width = Width(l);
    // A single row has no columns worth reading: each would be one cell long.
    if (Dimensions == 1 || width == 0) continue;
    for (std::size_t c = 0; c < width; ++c) {
      std::vector<LineCell> column;
      for (std::size_t r = 0; r < rows.size(); ++r) {
        if (c >= rows[r].size()) {
          // Rows too short above a column's first cell are skipped, but a gap further down ends
          // the column, so a line never joins cells that don't touch. With rows ab, c, de, column
          // 1 gives only b.
          if (column.empty()) continue;
          break;
        }
        column.push_back({rows[r][c], std::int32_t(l), std::int32_t(r), std::int32_t(c)});
      }
      lines.push_back(column);
      lines.emplace_back(column.rbegin(), column.rend());
    }
  }
  return lines;
}

Blank::Blank(CallContext& context, const Value* given) : context_(context) {
  // An absent or null blank leaves `given_` false, and then no cell counts as blank.
  if (!given || given->IsNull()) return;
  value_ = Values::Unwrap(*given);
  // The any and same symbols describe how a mask matches and name no particular cells, so they are
  // refused as a blank.
  if (AnySymbol::Is(value_) || SameSymbol::Of(value_)) {
    throw WendrilException(
        u"blank: is the value, regex or fn(cell) that names the cells that fit anything: blank: "
        u"'?'.",
        u"Argument");
  }
  given_ = true;
}

bool Blank::Is(const Value& cell) const { return given_ && SymbolMatches(context_, value_, cell); }

bool SymbolMatches(CallContext& context, const Value& meaning_in, const Value& cell) {
  const Value& meaning = Values::Unwrap(meaning_in);
  // A null meaning fits nothing, not even a null cell, so this has to come before the equality
  // test at the end.
  if (meaning.IsNull()) return false;
  if (AnySymbol::Is(meaning)) return true;
  if (const SameSymbol* same = SameSymbol::Of(meaning)) {
    // Only one cell is in view, so this answers whether the cell may take part at all; whether
    // several cells agree with each other can't be told here. Without a narrowing every cell may.
    return same->Narrowing().IsUnset() || SymbolMatches(context, same->Narrowing(), cell);
  }
  if (meaning.Kind() == ValueKind::Regex) {
    const RegexValue& regex = *meaning.As<RegexValue>();
    // A regex is tested on the cell's text, so a cell holding the number 12 is tested as "12".
    const std::u16string text = Values::ToStr(cell);
    return regex.Run([&](const CompiledRegex& matcher) { return matcher.IsMatch(text); });
  }
  // The function is script code, called anew for each cell, and any truthy result counts as a
  // match.
  if (meaning.IsFunction()) return Values::Truthy(Call1(context, meaning, cell));
  return Values::LooseEquals(cell, meaning);
}

Value Point(const Cells& cells, const MaskCell& cell, const Value& value) {
  auto point = MapObject::Make(5);
  // The layer is given only for a 3D list; points of a row or a grid leave the key out.
  if (cells.Dimensions == 3) point->Set(u"layer", Value::Number(cell.Layer));
  point->Set(u"row", Value::Number(cell.Row));
  point->Set(u"column", Value::Number(cell.Column));
  point->Set(u"value", value);
  // The symbol key is there even when the cell has none, with null as its value.
  point->Set(u"symbol", cell.HasSymbol ? Value::Text(cell.Symbol) : Value());
  return Value::Object(point);
}

Value Match(std::u16string_view kind, std::vector<Value> points) {
  auto match = MapObject::Make(3);
  match->Set(u"kind", Value::Text(kind));
  match->Set(u"points", MakeList(std::move(points)));
  return Value::Object(match);
}

// Lets a caller treat a single value and a list of values alike; a single one becomes a list of
// one.
std::vector<Value> OneOrMany(const Value& value_in) {
  const Value& value = Values::Unwrap(value_in);
  if (value.IsList()) return UnwrappedItems(value);
  return {value};
}

Value TextCells(std::u16string_view text) {
  const auto layers = Syntax::MaskLayout::Layers(text, true);
  auto grid = [](const Syntax::MaskLayout::Layer& layer) {
    std::vector<Value> rows;
    for (const auto& row : layer) {
      std::vector<Value> cells;
      cells.reserve(row.size());
      for (const auto& cell : row) cells.push_back(Value::Text(cell));
      rows.push_back(MakeList(std::move(cells)));
    }
    return MakeList(std::move(rows));
  };
  // A single layer is returned as a plain grid. Wrapped in a list it would have the depth of a 3D
  // list, and Cells::Of would read it as one.
  if (layers.size() == 1) return grid(layers[0]);
  std::vector<Value> out;
  out.reserve(layers.size());
  for (const auto& layer : layers) out.push_back(grid(layer));
  return MakeList(std::move(out));
}

// Joins layer, row and column of each cell, as in "0,1,2;0,1,3". The separators keep row 1, column
// 12 apart from row 11, column 2. The cells aren't sorted, so the same ones in another order give
// another key.
std::u16string PositionKey(const std::vector<MaskCell>& cells, bool with_symbol) {
  std::u16string key;
  for (const MaskCell& cell : cells) {
    if (!key.empty()) key += u';';
    key += Values::FormatNumber(cell.Layer) + u"," + Values::FormatNumber(cell.Row) + u"," +
           Values::FormatNumber(cell.Column);
    if (with_symbol) key += u"," + cell.Symbol;
  }
  return key;
}

}  // namespace ShapeSearch

namespace {

using ShapeSearch::Blank;

// Positions of the arguments of ->shapes().
enum Position : std::size_t {
  // The order must follow kShapeParameters name by name, since arguments are fetched by these
  // positions. The four shapes must also stay together and in the order of kKinds, because
  // FindShapes reaches them as kSquare + k.
  kMask = 0,
  kSquare,
  kRectangle,
  kLine,
  kCircle,
  kOf,
  kRotated,
  kSize,
  kRadius,
  kDistance,
  kRepeated,
  kBlank
};

// The index in this list is also the index into `kinds` in FindShapes, where 2 is the line and 3
// the circle.
const char16_t* const kKinds[] = {u"square", u"rectangle", u"line", u"circle"};

// The first of the arguments that is given and not null is refused for what was asked.
void NoArgument(const CallContext& context, std::u16string_view kind,
                std::initializer_list<std::pair<const char16_t*, std::size_t>> arguments) {
  for (const auto& [name, position] : arguments) {
    const Value* value = context.Argument(position, name);
    // An argument given as null counts as left out.
    if (!value || value->IsNull()) continue;
    const std::u16string n(name);
    if (kind == u"mask") {
      throw WendrilException(n + u": doesn't apply to a mask: its symbols say which cells it "
                                 u"matches.",
                             u"Argument");
    }
    throw WendrilException(n + u": doesn't apply to a " + std::u16string(kind) +
                               u". size: is for a line, and radius: and distance: for a circle.",
                           u"Argument");
  }
}

// A whole number from `minimum` to 10,000 (the bound keeps a search's size in reach).
std::int32_t WholeArgument(const CallContext& context, std::size_t position,
                           std::u16string_view name, std::u16string_view missing,
                           std::int32_t minimum) {
  const Value* value = context.Argument(position, name);
  // `missing` is the full message for an absent argument, so that each caller can show its own
  // example.
  if (!value || value->IsNull()) throw WendrilException(std::u16string(missing), u"Argument");
  const std::u16string label = std::u16string(name) + u":";
  const double number = Values::ToNumber(*value, label);
  // NaN fails the first comparison and infinity the last, so both are refused and the cast is
  // always in range.
  if (number == std::floor(number) && number >= minimum && number <= 10000) {
    return static_cast<std::int32_t>(number);
  }
  throw WendrilException(label + u" is a whole number from " + Values::FormatNumber(minimum) +
                             u", not " + Values::FormatNumber(number) + u".",
                         u"Argument");
}

struct Spot {
  std::int64_t Row = 0;
  std::int64_t Column = 0;
  // What ends up among the points of a match: a new map for a grid cell, or the caller's own point
  // for a list of points.
  Value Item;
};

struct PositionHash {
  std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& p) const {
    return std::hash<std::int64_t>()(p.first * 1000003 ^ p.second);
  }
};

std::vector<Spot> SpotsOf(CallContext& context, const std::vector<Value>& input, const Value* of,
                          bool of_given, const Blank& blank) {
  std::vector<Spot> spots;
  // The first item decides between a grid and a list of points, and the loops below refuse any
  // item that doesn't fit. An empty input is read as a list of points and gives no spots.
  const bool grid = !input.empty() && Values::Unwrap(input[0]).IsList();
  if (grid) {
    if (!of_given) {
      throw WendrilException(
          u"Say which cells of the grid make the shape: ->shapes(square, of: '#').", u"Argument");
    }
    const Value meaning = of ? *of : Value();
    for (std::size_t r = 0; r < input.size(); ++r) {
      if (!Values::Unwrap(input[r]).IsList()) {
        throw WendrilException(
            u"->shapes() needs a grid (a list of lists) or a list of points, but item " +
                Values::FormatNumber(double(r)) + u" is " + Values::Describe(input[r]) + u".",
            u"Argument");
      }
      const std::vector<Value> cells = Items(input[r]);
      for (std::size_t c = 0; c < cells.size(); ++c) {
        context.Owner.Step();
        const Value cell = Values::Unwrap(cells[c]);
        // A blank cell counts as part of the shape whatever of: says. It is tested first, so an
        // of: function isn't called for it.
        if (!blank.Is(cell) && !ShapeSearch::SymbolMatches(context, meaning, cell)) continue;
        auto item = MapObject::Make(3);
        item->Set(u"row", Value::Number(double(r)));
        item->Set(u"column", Value::Number(double(c)));
        item->Set(u"value", cell);
        spots.push_back({std::int64_t(r), std::int64_t(c), Value::Object(item)});
      }
    }
    return spots;
  }
  // blank: and of: choose among cells. Every point in a list counts already, so both are refused
  // rather than silently ignored.
  if (blank.Given()) {
    throw WendrilException(
        u"blank: picks cells of a grid, and this is a list of points: leave blank: out, or call "
        u"->shapes() on the grid.",
        u"Argument");
  }
  if (of_given) {
    throw WendrilException(
        u"of: picks the cells of a grid, and this is a list of points, so every point counts: "
        u"leave of: out, or call ->shapes() on the grid.",
        u"Argument");
  }
  for (std::size_t i = 0; i < input.size(); ++i) {
    const Value point = Values::Unwrap(input[i]);
    Value row, column;
    if (!point.IsMap() || !point.As<MapObject>()->TryGet(u"row", row) ||
        !point.As<MapObject>()->TryGet(u"column", column)) {
      throw WendrilException(
          u"->shapes() needs points with a row and a column, such as ->positions_of('#') gives, "
          u"but item " +
              Values::FormatNumber(double(i)) + u" is " + Values::Describe(input[i]) + u".",
          u"Argument");
    }
    const double r = Values::ToNumber(row, u"A row"), c = Values::ToNumber(column, u"A column");
    // The truncation gives nothing for a number it can't hold, so that is checked before the value
    // is used. Turning it back into a double then shows up fractions: 2.5 becomes 2, which is not
    // 2.5.
    const auto whole_r = TryTruncate<std::int64_t>(r), whole_c = TryTruncate<std::int64_t>(c);
    if (!whole_r || !whole_c || double(*whole_r) != r || double(*whole_c) != c) {
      throw WendrilException(u"->shapes() needs whole-number rows and columns, but item " +
                                 Values::FormatNumber(double(i)) + u" is at row " +
                                 Values::FormatNumber(r) + u", column " + Values::FormatNumber(c) +
                                 u".",
                             u"Argument");
    }
    // The point itself is kept, so other keys it has come back in the matches.
    spots.push_back({*whole_r, *whole_c, point});
  }
  return spots;
}

class BuiltInSearch {
 public:
  BuiltInSearch(CallContext& context, std::vector<Spot> spots, std::vector<Value>& out)
      : context_(context), out_(out) {
    for (Spot& spot : spots) {
      // A position given twice is kept once, and the first spot with it wins. The stored index is
      // the one the spot is about to get.
      if (table_.emplace(std::make_pair(spot.Row, spot.Column), list_.size()).second) {
        list_.push_back(std::move(spot));
      }
    }
    std::vector<std::size_t> order(list_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Row first, then column, so the searches run in reading order whatever order the points came
    // in.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return std::tie(list_[a].Row, list_[a].Column) < std::tie(list_[b].Row, list_[b].Column);
    });
    std::vector<Spot> sorted;
    sorted.reserve(order.size());
    for (std::size_t i : order) sorted.push_back(list_[i]);
    list_ = std::move(sorted);
    // Sorting has moved the spots, so the old indexes are wrong. They must be cleared first,
    // because emplace leaves an existing key as it is.
    table_.clear();
    for (std::size_t i = 0; i < list_.size(); ++i) {
      table_.emplace(std::make_pair(list_[i].Row, list_[i].Column), i);
    }
  }

  // Takes each pair of spots as one edge and looks for the corners that complete it. Squares cost
  // a step per pair, while rectangles also try every third spot. The same shape turns up from
  // several of its edges, and Keep lets only the first through.
  void Squares(bool rotated, bool rectangles) {
    const std::size_t n = list_.size();
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        context_.Owner.Step();
        const Spot& a = list_[i];
        const Spot& b = list_[j];
        const std::int64_t dr = b.Row - a.Row, dc = b.Column - a.Column;
        // Without rotated, an edge has to run along a row or a column. The other sides are at
        // right angles to it, so they then do too.
        if (!rotated && dr != 0 && dc != 0) continue;
        if (!rectangles) {
          for (const std::int64_t s : {1, -1}) {
            // Turns the edge by a quarter to either side. For the edge (0,0) to (0,2), s = 1 gives
            // (-2,2) and (-2,0), and s = -1 gives (2,2) and (2,0).
            const Pos c{b.Row - s * dc, b.Column + s * dr}, d{a.Row - s * dc, a.Column + s * dr};
            if (Has(c) && Has(d)) Keep(u"square", {{a.Row, a.Column}, {b.Row, b.Column}, c, d});
          }
          continue;
        }
        for (std::size_t k = 0; k < n; ++k) {
          // The corner itself has to be left out, as its zero offset would pass the right-angle
          // test. The other end of the edge needs no such check: its product is the squared
          // length, which is never 0.
          if (k == i) continue;
          const Spot& c = list_[k];
          const std::int64_t vr = c.Row - a.Row, vc = c.Column - a.Column;
          // A product of 0 means the two sides meet at a right angle. Their lengths aren't
          // compared, so a square is a rectangle too.
          if (vr * dr + vc * dc != 0) continue;
          const Pos d{b.Row + vr, b.Column + vc};
          if (Has(d)) {
            Keep(u"rectangle", {{a.Row, a.Column}, {b.Row, b.Column}, {c.Row, c.Column}, d});
          }
        }
      }
    }
  }

  void Lines(bool rotated, std::int32_t size) {
    // One way along each axis is enough: the opposite way would find the same points from the
    // other end. rotated adds the two diagonals that go down.
    std::vector<Pos> directions = {{0, 1}, {1, 0}};
    if (rotated) directions.insert(directions.end(), {{1, 1}, {1, -1}});
    for (auto& i : list_) {
      for (const Pos& d : directions) {
        context_.Owner.Step();
        std::vector<Pos> line;
        bool all = true;
        // Each spot is tried as the start of a line, so lines may overlap: five points in a row
        // with size 4 give two.
        for (std::int32_t t = 0; t < size && all; ++t) {
          const Pos p{i.Row + t * d.first, i.Column + t * d.second};
          all = Has(p);
          line.push_back(p);
        }
        if (all) Keep(u"line", line);
      }
    }
  }

  // Works out the ring once as offsets from a centre, then tries it on each centre that could hold
  // it. The centre itself need not be a spot.
  void Circles(std::int32_t radius, std::u16string_view distance) {
    // The bounds below start from the first spot, so there has to be one.
    if (list_.empty()) return;
    std::vector<Pos> ring;
    for (std::int64_t i = -radius; i <= radius; ++i) {
      for (std::int64_t j = -radius; j <= radius; ++j) {
        const std::int64_t ai = std::llabs(i), aj = std::llabs(j);
        // With radius 3, steps gives a diamond of 12 cells, moves a square outline of 24, and
        // straight only the 4 cells where the squares add up to exactly 9. Radius 5 gives straight
        // 12 cells, as 3 and 4 fit as well. Any other word is treated as straight.
        const bool on = distance == u"steps"   ? ai + aj == radius
                        : distance == u"moves" ? std::max(ai, aj) == radius
                                               : i * i + j * j == std::int64_t(radius) * radius;
        if (on) ring.emplace_back(i, j);
      }
    }
    std::int64_t min_row = list_[0].Row, max_row = list_[0].Row;
    std::int64_t min_col = list_[0].Column, max_col = list_[0].Column;
    for (const Spot& s : list_) {
      min_row = std::min(min_row, s.Row);
      max_row = std::max(max_row, s.Row);
      min_col = std::min(min_col, s.Column);
      max_col = std::max(max_col, s.Column);
    }
    // Each kind of ring reaches exactly `radius` up, down, left and right, so a centre closer than
    // that to the outermost spots can't be complete. Spots in rows 0 to 10 with radius 3 leave the
    // centre rows 3 to 7; a span under twice the radius leaves none.
    for (std::int64_t r = min_row + radius; r <= max_row - radius; ++r) {
      for (std::int64_t c = min_col + radius; c <= max_col - radius; ++c) {
        context_.Owner.Step();
        std::vector<Pos> positions;
        bool all = true;
        for (const Pos& offset : ring) {
          const Pos p{r + offset.first, c + offset.second};
          // The assignment is meant: it records a missing spot in `all` and leaves the loop at
          // once.
          if (!(all = Has(p))) break;
          positions.push_back(p);
        }
        if (all) Keep(u"circle", positions);
      }
    }
  }

 private:
  using Pos = std::pair<std::int64_t, std::int64_t>;

  bool Has(const Pos& p) const { return table_.count(p) != 0; }

  void Keep(std::u16string_view kind, std::vector<Pos> positions) {
    // Sorting gives the same cells one key, whichever edge or direction found them, and puts the
    // points of a match in reading order.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    std::u16string key;
    for (const Pos& p : positions) {
      if (!key.empty()) key += u';';
      key += Values::FormatNumber(double(p.first)) + u"," + Values::FormatNumber(double(p.second));
    }
    // The kind isn't part of the key, so a set of cells is reported once, under the kind that
    // found it first.
    if (!kept_.insert(key).second) return;
    std::vector<Value> points;
    points.reserve(positions.size());
    // at() throws for an unknown position, so callers must have checked each one with Has.
    for (const Pos& p : positions) points.push_back(list_[table_.at(p)].Item);
    out_.push_back(ShapeSearch::Match(kind, std::move(points)));
  }

  CallContext& context_;
  // The caller's list, which may already hold mask matches; shapes are added behind them. The
  // search only refers to it and to the context, so both must outlive it.
  std::vector<Value>& out_;
  std::vector<Spot> list_;
  std::unordered_map<Pos, std::size_t, PositionHash> table_;
  std::unordered_set<std::u16string> kept_;
};

Value FindShapes(CallContext& context, const std::vector<Value>& input) {
  std::vector<bool> kinds(4);
  std::vector<std::u16string> named;
  for (std::size_t k = 0; k < 4; ++k) {
    kinds[k] = Flag(context, kSquare + k, kKinds[k]);
    if (kinds[k]) named.emplace_back(kKinds[k]);
  }
  const Value* mask_arg = context.Argument(kMask, u"mask");
  const Value mask = mask_arg ? *mask_arg : Value();
  // A null mask counts as none.
  const bool has_mask = !mask.IsNull();
  if (named.empty() && !has_mask) {
    throw WendrilException(
        u"->shapes() needs a mask or a shape: ->shapes(Tree), or ->shapes(square, of: '#') "
        u"(square, rectangle, line or circle; name several to find them all).",
        u"Argument");
  }
  const bool rotated = Flag(context, kRotated, u"rotated");
  const bool repeated = Flag(context, kRepeated, u"repeated");
  const Blank blank(context, context.Argument(kBlank, u"blank"));
  if (repeated && !named.empty()) {
    throw WendrilException(u"repeated is for a mask: ->shapes(Checker, repeated).", u"Argument");
  }
  std::vector<Value> out;
  if (has_mask) {
    // With a mask alone these arguments have nothing to act on. When shapes are named as well they
    // may belong to those, and are checked further down.
    if (named.empty()) {
      NoArgument(context, u"mask",
                 {{u"of", kOf}, {u"size", kSize}, {u"radius", kRadius}, {u"distance", kDistance}});
    }
    // Mask matches come first in the result, and the built-in shapes follow.
    out = ShapeSearch::MaskMatches(context, input, mask, rotated, repeated, blank);
    if (named.empty()) return MakeList(std::move(out));
  }
  std::u16string joined;
  for (std::size_t i = 0; i < named.size(); ++i) joined += (i ? u" or " : u"") + named[i];
  // size: is accepted as soon as a line is among the named shapes, radius: and distance: as soon
  // as a circle is. The joined names, such as "square or line", go into the message.
  if (!kinds[2]) NoArgument(context, joined, {{u"size", kSize}});
  if (!kinds[3]) NoArgument(context, joined, {{u"radius", kRadius}, {u"distance", kDistance}});
  if (rotated && !has_mask && named.size() == 1 && kinds[3]) {
    throw WendrilException(
        u"A circle looks the same turned, so rotated adds nothing: use ->shapes(circle, radius: "
        u"...).",
        u"Argument");
  }
  const Value* of = context.Argument(kOf, u"of");
  BuiltInSearch search(context, SpotsOf(context, input, of, of != nullptr, blank), out);
  // Squares go before rectangles because the two share the record of kept cells: when both are
  // asked for, four cells that form a square are reported as a square and not again as a
  // rectangle.
  if (kinds[0]) search.Squares(rotated, false);
  if (kinds[1]) search.Squares(rotated, true);
  if (kinds[2]) {
    search.Lines(rotated,
                 WholeArgument(context, kSize, u"size",
                               u"->shapes(line) needs size:, how many points in a row make a "
                               u"line: ->shapes(line, size: 4).",
                               2));
  }
  if (kinds[3]) {
    const std::int32_t radius =
        WholeArgument(context, kRadius, u"radius",
                      u"->shapes(circle) needs radius:, how far the ring is from its centre: "
                      u"->shapes(circle, radius: 3).",
                      1);
    const Value* distance = context.Argument(kDistance, u"distance");
    // Without distance: the ring is measured straight.
    search.Circles(radius, distance ? Values::ToStr(*distance) : u"straight");
  }
  return MakeList(std::move(out));
}

Value ListShapes(const Value& receiver, CallContext& context) {
  return FindShapes(context, Items(receiver));
}

Value TextShapes(const Value& receiver, CallContext& context) {
  // The text is cut into cells first and then handled just like a list, so both receivers share
  // one set of checks and searches.
  return FindShapes(context, Items(ShapeSearch::TextCells(Values::Unwrap(receiver).TextView())));
}

// The names and their order must match the Position values, and the words after distance: the ones
// Circles compares with.
constexpr const char16_t* kShapeParameters =
    u"mask?: any, square?: bool, rectangle?: bool, line?: bool, circle?: bool, of?: any, "
    u"rotated?: bool, size?: number, radius?: number, distance?: straight|steps|moves, "
    u"repeated?: bool, blank?: any";

}  // namespace

void CorePackage::RegisterShapeMethods(PackageBuilder& builder) {
  builder.Method(u"list", u"shapes", ListShapes, kShapeParameters);
  builder.Method(u"string", u"shapes", TextShapes, kShapeParameters);
}

}  // namespace Wendril::Core
