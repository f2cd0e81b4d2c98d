// The mask search of ->shapes(): where a mask type's picture fits in the input, turned every way
// the input allows when asked, or whether the input is the mask stamped again and again. Every
// placement is one interpreter step, so a search over a large input stops at the run's limits
// and on cancellation.
#include <algorithm>
#include <functional>
#include <map>
#include <unordered_set>

#include "Wendril.Core/Runtime/CorePackage/CoreShapes.h"
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/MaskSymbols.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Metadata/MaskContract.h"
#include "Wendril.Syntax/Text/MaskLayout.h"

namespace Wendril::Core::ShapeSearch {
namespace {

using namespace Methods;

using Turn = std::function<MaskCell(const MaskCell&)>;

// Gives the ways a cell's position may be turned, the unturned one first. Any count other than 1,
// 2 or 3 leaves just that one, which is how Search asks for no turning: it passes 0. The results
// may hold negative positions, so they have to go through Normalised before they are compared or
// placed.
std::vector<Turn> Turns(int dimensions) {
  std::vector<Turn> turns = {[](const MaskCell& c) { return c; }};
  // Copies the whole cell and changes only its place, so the symbol travels with it.
  auto with = [](const MaskCell& c, std::int32_t l, std::int32_t r, std::int32_t col) {
    MaskCell out = c;
    out.Layer = l;
    out.Row = r;
    out.Column = col;
    return out;
  };
  if (dimensions == 1) {
    // On a line the only other way round is backwards. Columns 0, 1, 2 become 0, -1, -2, which
    // Normalised shifts to 2, 1, 0.
    turns.emplace_back([=](const MaskCell& c) { return with(c, c.Layer, c.Row, -c.Column); });
  } else if (dimensions == 2) {
    // The three quarter turns. This one sends row 0, column 1 to row 1, column 0, and the next two
    // are the half turn and the turn the other way. Mirror images aren't among them, so an L
    // doesn't find its reflection.
    turns.emplace_back([=](const MaskCell& c) { return with(c, c.Layer, c.Column, -c.Row); });
    turns.emplace_back([=](const MaskCell& c) { return with(c, c.Layer, -c.Row, -c.Column); });
    turns.emplace_back([=](const MaskCell& c) { return with(c, c.Layer, -c.Column, c.Row); });
  } else if (dimensions == 3) {
    // Each row says which old axis feeds the new layer, row and column. The first three orders are
    // even permutations and the last three are odd, and the test on o below relies on that split,
    // so the rows can't be reordered freely.
    static constexpr int kOrders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1},
                                          {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
    for (int o = 0; o < 6; ++o) {
      for (int mask = 0; mask < 8; ++mask) {
        const int negations = (mask & 1) + ((mask >> 1) & 1) + ((mask >> 2) & 1);
        const bool even = o < 3;
        // A real rotation pairs an even order with an even number of negated axes, or an odd order
        // with an odd number; the other pairs are mirror images. Four of the eight masks pass for
        // each order, so 6 * 4 = 24 turns.
        if ((negations % 2 == 0) != even) continue;
        // Order 0 without negations is the unturned cell, which already heads the list.
        if (o == 0 && mask == 0) continue;
        const int a0 = kOrders[o][0], a1 = kOrders[o][1], a2 = kOrders[o][2];
        turns.emplace_back([=](const MaskCell& c) {
          const std::int32_t axes[3] = {c.Layer, c.Row, c.Column};
          return with(c, (mask & 1) ? -axes[a0] : axes[a0], (mask & 2) ? -axes[a1] : axes[a1],
                      (mask & 4) ? -axes[a2] : axes[a2]);
        });
      }
    }
  }
  return turns;
}

// Shifts the cells so that the least layer, row and column are 0, then sorts them. Two turns that
// draw the same picture then give equal lists, so their keys can be compared. An empty list goes
// straight back, as the minimum starts from the first cell.
std::vector<MaskCell> Normalised(std::vector<MaskCell> cells) {
  if (cells.empty()) return cells;
  std::int32_t l = cells[0].Layer, r = cells[0].Row, c = cells[0].Column;
  for (const MaskCell& cell : cells) {
    l = std::min(l, cell.Layer);
    r = std::min(r, cell.Row);
    c = std::min(c, cell.Column);
  }
  for (MaskCell& cell : cells) {
    cell.Layer -= l;
    cell.Row -= r;
    cell.Column -= c;
  }
  // Turning changes the order the cells come in. Without the sort, a symmetrical shape would look
  // like a new one after each turn.
  std::sort(cells.begin(), cells.end(), [](const MaskCell& a, const MaskCell& b) {
    return std::tie(a.Layer, a.Row, a.Column) < std::tie(b.Layer, b.Row, b.Column);
  });
  return cells;
}

// One way round of a mask. Shape leaves out the any cells and Layout keeps them, and each is
// normalised by itself, so their origins can differ: in a layout of an any cell followed by #, the
// # is at column 0 in Shape but at column 1 in Layout. Place works from Shape, Stamped from
// Layout.
struct Variant {
  std::vector<MaskCell> Shape;
  std::vector<MaskCell> Layout;
};

// Runs the masks of one call, one after another. The key set and the result list belong to the
// caller and carry over from mask to mask, while name_ and meanings_ are set anew by One, which
// therefore has to run before the private methods.
class MaskSearch {
 public:
  MaskSearch(CallContext& context, const Cells& cells, const Blank& blank,
             std::unordered_set<std::u16string>& keys, std::vector<Value>& out)
      : context_(context), cells_(cells), blank_(blank), keys_(keys), out_(out) {}

  // Takes a mask type or a record of one, reads its layout and symbols, and hands over to
  // RegexMaskMatches or to Search. The checks come first, so a mask that is refused adds no
  // matches of its own.
  void One(const Value& mask_in, bool rotated, bool repeated) {
    Value mask = Values::Unwrap(mask_in);
    const RecordType* type = nullptr;
    if (auto* record_type = dynamic_cast<RecordType*>(mask.IsHeap() ? mask.Object() : nullptr);
        record_type && record_type->IsMask) {
      type = record_type;
      // A bare type has no field values to read, so a record is constructed from it without
      // arguments.
      mask = context_.Owner.Types().Construct(mask, {}, nullptr);
    } else if (mask.Kind() == ValueKind::Record && mask.As<Record>()->Type().IsMask) {
      type = &mask.As<Record>()->Type();
    }
    Value layout;
    if (!type || !mask.IsMap() || !mask.As<MapObject>()->TryGet(u"layout", layout)) {
      // The message describes mask_in, what the script passed, not the unwrapped or constructed
      // value.
      throw WendrilException(
          Syntax::MaskContract::NotAMask(Values::Describe(mask_in), u"->shapes()"), u"Argument");
    }
    name_ = type->TypeNameText;
    // The same object serves the next mask, so meanings left from the last one must go.
    meanings_.clear();
    Value symbols;
    // A symbols field that is null counts as having none, and each character then means itself.
    if (mask.As<MapObject>()->TryGet(u"symbols", symbols) && !symbols.IsNull()) {
      const Value& map = Values::Unwrap(symbols);
      if (!map.IsMap()) {
        throw WendrilException(Syntax::MaskContract::SymbolsNotAMap(Values::Describe(symbols)),
                               u"Argument");
      }
      for (const auto& entry : map.As<MapObject>()->Walk()) {
        const std::u16string key(entry.Key.TextView());
        const Value& m = Values::Unwrap(entry.Item);
        // A character mapped to null is refused, not taken as a cell to ignore; the message points
        // to any.
        if (m.IsNull()) {
          throw WendrilException(name_ +
                                     u"'s symbols: null was renamed to any: '.': any is a "
                                     u"cell that isn't part of the shape.",
                                 u"Argument");
        }
        // The text 'same' is refused because it is easily mistaken for the unquoted same, which
        // makes a character stand for one repeated value.
        if (m.IsText() && m.TextView() == u"same") {
          throw WendrilException(name_ +
                                     u"'s symbols: Write same without quotes: 'same' matches "
                                     u"a cell holding the text same.",
                                 u"Argument");
        }
        meanings_[key] = m;
      }
    }
    layout = Values::Unwrap(layout);
    if (layout.Kind() == ValueKind::Regex) {
      if (!meanings_.empty()) {
        throw WendrilException(name_ +
                                   u": A regex layout has no characters to give meanings to. "
                                   u"Name a part with (?<name>...) instead.",
                               u"Argument");
      }
      // The regex search gets the same key set and result list, so its matches join those of the
      // other masks. The return keeps the regex from reaching the text check below.
      RegexMaskMatches(context_, cells_, name_, layout, rotated, repeated, blank_, keys_, out_);
      return;
    }
    if (!layout.IsText()) {
      throw WendrilException(name_ +
                                 u": layout is a text block (layout: ```text ... ```, one "
                                 u"character a cell) or a regex (layout: /#+/).",
                             u"Argument");
    }
    Search(layout.TextView(), rotated, repeated);
  }

 private:
  // A character without an entry in symbols stands for its own text, so # with no meaning given is
  // compared as the text #.
  Value MeaningOf(const std::u16string& symbol) const {
    auto found = meanings_.find(symbol);
    return found != meanings_.end() ? found->second : Value::Text(symbol);
  }

  // Draws the layout as cells, makes each distinct turn of it, and then runs Stamped or Place on
  // every variant.
  void Search(std::u16string_view layout_text, bool rotated, bool repeated) {
    const auto layers = Syntax::MaskLayout::Layers(layout_text, false);
    if (layers.empty()) {
      throw WendrilException(u"The layout is empty. Draw the shape, one character a cell.",
                             u"Argument");
    }
    std::vector<MaskCell> layout, shape;
    std::size_t most_rows = 0;
    for (std::size_t l = 0; l < layers.size(); ++l) {
      most_rows = std::max(most_rows, layers[l].size());
      for (std::size_t r = 0; r < layers[l].size(); ++r) {
        for (std::size_t c = 0; c < layers[l][r].size(); ++c) {
          MaskCell cell{std::int32_t(l), std::int32_t(r), std::int32_t(c), layers[l][r][c], true};
          // Each drawn cell goes into the layout, but only those whose meaning isn't any go into
          // the shape.
          layout.push_back(cell);
          if (!AnySymbol::Is(MeaningOf(cell.Symbol))) shape.push_back(cell);
        }
      }
    }
    // A shape without cells would fit at every place of the input, so it is refused before any
    // search.
    if (shape.empty()) {
      throw WendrilException(Syntax::MaskContract::AllAny(name_), u"Argument");
    }
    // Several layers need an input of three dimensions. A mask of one layer passes, and in such an
    // input it can be turned to stand across the layers.
    if (layers.size() > 1 && cells_.Dimensions != 3) {
      throw WendrilException(
          Syntax::MaskContract::TooManyDimensions(name_, std::int64_t(layers.size()),
                                                  cells_.Dimensions, std::int64_t(most_rows)),
          u"Argument");
    }
    std::vector<Variant> variants;
    std::unordered_set<std::u16string> seen;
    for (const Turn& turn : Turns(rotated ? cells_.Dimensions : 0)) {
      std::vector<MaskCell> turned_shape, turned_layout;
      for (const MaskCell& c : shape) turned_shape.push_back(turn(c));
      for (const MaskCell& c : layout) turned_layout.push_back(turn(c));
      turned_shape = Normalised(std::move(turned_shape));
      // The key is taken after normalising, so a 2 by 2 block of one character gives the same key
      // for all four turns and is searched once.
      if (!seen.insert(PositionKey(turned_shape, true)).second) continue;
      variants.push_back({std::move(turned_shape), Normalised(std::move(turned_layout))});
    }
    if (cells_.Dimensions == 1) {
      // An input of one dimension has only row 0. The any cells count too: a layout of two rows
      // has a cell at row 1 even if that whole row is any, and the mask is refused.
      const bool all_deep = std::all_of(variants.begin(), variants.end(), [](const Variant& v) {
        return std::any_of(v.Layout.begin(), v.Layout.end(),
                           [](const MaskCell& c) { return c.Row != 0; });
      });
      if (all_deep) {
        throw WendrilException(
            Syntax::MaskContract::TooManyDimensions(name_, 1, 1, std::int64_t(most_rows)),
            u"Argument");
      }
    }
    for (const Variant& variant : variants) {
      if (repeated) {
        Stamped(variant);
      } else {
        Place(variant);
      }
    }
  }

  // The values the `same` characters hold, or false when they break the rules.
  bool SameValues(const std::vector<std::pair<const std::u16string*, Value>>& pairs,
                  std::map<std::u16string, Value>& bound) const {
    for (const auto& [symbol, value] : pairs) {
      // Blank cells bind nothing, so they neither set a character's value nor contradict it.
      if (!SameSymbol::Of(MeaningOf(*symbol)) || blank_.Is(value)) continue;
      auto [at, added] = bound.emplace(*symbol, value);
      // The first value seen for a character stays, and later ones must be loosely equal to it. On
      // failure bound is left half filled, so callers drop it.
      if (!added && !Values::LooseEquals(at->second, value)) return false;
    }
    // Different characters must hold different values. With a and b both meaning same, the cells
    // a, a, b accept 5, 5, 7 but not 5, 5, 5.
    for (auto a = bound.begin(); a != bound.end(); ++a) {
      for (auto b = std::next(a); b != bound.end(); ++b) {
        if (Values::LooseEquals(a->second, b->second)) return false;
      }
    }
    return true;
  }

  bool HasSame(const std::vector<MaskCell>& cells) const {
    return std::any_of(cells.begin(), cells.end(),
                       [&](const MaskCell& c) { return SameSymbol::Of(MeaningOf(c.Symbol)); });
  }

  // Tries the shape at each offset where its box fits and adds a match for each fit whose key is
  // new.
  void Place(const Variant& variant) {
    std::int32_t top_l = 0, top_r = 0, top_c = 0;
    for (const MaskCell& c : variant.Shape) {
      top_l = std::max(top_l, c.Layer);
      top_r = std::max(top_r, c.Row);
      top_c = std::max(top_c, c.Column);
    }
    // The meanings are looked up once for the variant and not at each placement. They share their
    // index with Shape and values.
    std::vector<Value> meanings;
    for (const MaskCell& c : variant.Shape) meanings.push_back(MeaningOf(c.Symbol));
    const bool has_same = HasSame(variant.Shape);
    std::vector<Value> values(variant.Shape.size());
    const auto layers = std::int64_t(cells_.Layers.size());
    // The shape starts at 0, so top_l is its last layer. With top_l 1 and 3 layers the offsets are
    // 0 and 1; a shape larger than the input gets no offset at all.
    for (std::int64_t ol = 0; ol + top_l < layers; ++ol) {
      // Rows and width are those of the offset's own layer. A cell that falls in another layer is
      // checked by TryGet below.
      const auto rows = std::int64_t(cells_.Rows(std::size_t(ol)));
      const auto width = std::int64_t(cells_.Width(std::size_t(ol)));
      for (std::int64_t orow = 0; orow + top_r < rows; ++orow) {
        for (std::int64_t oc = 0; oc + top_c < width; ++oc) {
          context_.Owner.Step();
          bool fits = true;
          for (std::size_t i = 0; i < variant.Shape.size() && fits; ++i) {
            const MaskCell& c = variant.Shape[i];
            // TryGet comes first because it fills values[i], which the other two tests read. A
            // blank input cell fits any symbol.
            fits = cells_.TryGet(c.Layer + ol, c.Row + orow, c.Column + oc, values[i]) &&
                   (blank_.Is(values[i]) || SymbolMatches(context_, meanings[i], values[i]));
          }
          if (!fits) continue;
          std::map<std::u16string, Value> bound;
          if (has_same) {
            std::vector<std::pair<const std::u16string*, Value>> pairs;
            for (std::size_t i = 0; i < values.size(); ++i) {
              pairs.emplace_back(&variant.Shape[i].Symbol, values[i]);
            }
            if (!SameValues(pairs, bound)) continue;
          }
          std::vector<MaskCell> placed;
          for (const MaskCell& c : variant.Shape) {
            MaskCell p = c;
            p.Layer += std::int32_t(ol);
            p.Row += std::int32_t(orow);
            p.Column += std::int32_t(oc);
            placed.push_back(p);
          }
          // The key goes in only once the same rule has passed, so a refused placement can't hide
          // a good one. A key already there, from another turn or mask, isn't reported twice.
          if (!keys_.insert(PositionKey(placed, false)).second) continue;
          std::vector<Value> points;
          for (std::size_t i = 0; i < placed.size(); ++i) {
            Value value = values[i];
            // A blank under a same character shows the value its other cells agreed on. If all of
            // them were blank, nothing is bound and the blank stays.
            if (has_same && blank_.Is(value)) {
              if (auto found = bound.find(placed[i].Symbol); found != bound.end()) {
                value = found->second;
              }
            }
            points.push_back(Point(cells_, placed[i], value));
          }
          out_.push_back(Match(name_, std::move(points)));
        }
      }
    }
  }

  // Tests whether the variant's tile, laid from the first cell of the input onwards, accounts for
  // the whole input. It adds at most one match, and one cell that disagrees ends the test.
  void Stamped(const Variant& variant) {
    std::int32_t tl = 0, tr = 0, tc = 0;
    for (const MaskCell& c : variant.Layout) {
      tl = std::max(tl, c.Layer);
      tr = std::max(tr, c.Row);
      tc = std::max(tc, c.Column);
    }
    // Turns the last index into a size, so columns 0 to 2 give 3. The sizes are at least 1, which
    // keeps the remainders below from dividing by zero.
    ++tl;
    ++tr;
    ++tc;
    // The layout cell at each place of the tile that is part of the shape.
    std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, const MaskCell*> tile;
    // The pointers lead into variant.Layout, which stays unchanged while the tile is in use.
    for (const MaskCell& c : variant.Layout) {
      if (!AnySymbol::Is(MeaningOf(c.Symbol))) tile[{c.Layer, c.Row, c.Column}] = &c;
    }
    std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, Value> first_seen;
    bool any_cell = false;
    std::size_t most_rows = 0, widest = 0;
    for (std::size_t l = 0; l < cells_.Layers.size(); ++l) {
      most_rows = std::max(most_rows, cells_.Rows(l));
      widest = std::max(widest, cells_.Width(l));
      for (std::size_t r = 0; r < cells_.Rows(l); ++r) {
        const auto& row = cells_.Layers[l][r];
        for (std::size_t c = 0; c < row.size(); ++c) {
          context_.Owner.Step();
          // The remainder finds the place in the tile: with a tile 3 columns wide, input column 5
          // falls on tile column 2.
          const std::tuple<std::int32_t, std::int32_t, std::int32_t> place{
              std::int32_t(l % tl), std::int32_t(r % tr), std::int32_t(c % tc)};
          auto at = tile.find(place);
          // A place that is any, or that the layout doesn't draw, puts no demand on the input.
          if (at == tile.end()) continue;
          const Value& value = row[c];
          const bool blank = blank_.Is(value);
          if (!blank && !SymbolMatches(context_, MeaningOf(at->second->Symbol), value)) return;
          // Set before the blank test, so an input with only blanks under the shape still counts
          // as covered.
          any_cell = true;
          if (blank) continue;
          auto [seen, added] = first_seen.emplace(place, value);
          // Matching the symbol isn't enough: every copy must also hold a loosely equal value at
          // the same place.
          if (!added && !Values::LooseEquals(seen->second, value)) return;
        }
      }
    }
    if (!any_cell) return;
    std::vector<MaskCell> copy;
    std::vector<Value> values;
    for (const MaskCell& c : variant.Layout) {
      if (AnySymbol::Is(MeaningOf(c.Symbol))) continue;
      Value own;
      // The match reports the first copy only, cut off where the input is smaller than the tile.
      if (!cells_.TryGet(c.Layer, c.Row, c.Column, own)) continue;
      auto remembered = first_seen.find({c.Layer, c.Row, c.Column});
      copy.push_back(c);
      // A blank in the first copy shows the value that a later copy has at that place.
      values.push_back(remembered != first_seen.end() ? remembered->second : own);
    }
    std::vector<std::pair<const std::u16string*, Value>> pairs;
    for (std::size_t i = 0; i < copy.size(); ++i) pairs.emplace_back(&copy[i].Symbol, values[i]);
    std::map<std::u16string, Value> bound;
    // The loop above compared copies of one place; this compares the places of one copy with each
    // other.
    if (!SameValues(pairs, bound)) return;
    // The prefix keeps these keys apart from those of single placements, which live in the same
    // set.
    if (!keys_.insert(u"repeated:" + PositionKey(variant.Layout, true)).second) return;
    // Rounds up, so a copy cut off at the edge counts: 7 columns with a tile of 3 give (7 + 2) / 3
    // = 3. An extent of 0 still counts as 1.
    auto copies_on = [](std::size_t n, std::int32_t size) {
      return std::max<std::size_t>(1, (n + std::size_t(size) - 1) / std::size_t(size));
    };
    const double copies = double(copies_on(cells_.Layers.size(), tl)) *
                          double(copies_on(most_rows, tr)) * double(copies_on(widest, tc));
    std::vector<Value> points;
    for (std::size_t i = 0; i < copy.size(); ++i)
      points.push_back(Point(cells_, copy[i], values[i]));
    Value match = Match(name_, std::move(points));
    match.As<MapObject>()->Set(u"copies", Value::Number(copies));
    out_.push_back(match);
  }

  // The references point at what the caller owns, which must outlive the search.
  CallContext& context_;
  const Cells& cells_;
  const Blank& blank_;
  std::unordered_set<std::u16string>& keys_;
  std::vector<Value>& out_;
  std::u16string name_;
  std::map<std::u16string, Value> meanings_;
};

}  // namespace

// Reads the input into cells once and searches it for each mask in turn. Matches come in the order
// of the masks, then of the turns, then of layer, row and column.
std::vector<Value> MaskMatches(CallContext& context, const std::vector<Value>& input,
                               const Value& masks, bool rotated, bool repeated,
                               const Blank& blank) {
  const Cells cells = Cells::Of(input);
  const std::vector<Value> list = OneOrMany(masks);
  if (list.empty()) {
    throw WendrilException(u"Name at least one mask: ->shapes([Block, Ell]).", u"Argument");
  }
  std::unordered_set<std::u16string> keys;
  std::vector<Value> out;
  MaskSearch search(context, cells, blank, keys, out);
  for (const Value& mask : list) search.One(mask, rotated, repeated);
  return out;
}

}  // namespace Wendril::Core::ShapeSearch
