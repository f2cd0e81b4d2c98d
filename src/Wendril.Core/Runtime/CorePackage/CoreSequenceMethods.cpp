// Methods for puzzles, maps and tables of text: the numbers in a text, its blocks between blank
// lines, a text as a grid of characters, the rows, columns and cells of a grid, the places of an
// item in it, running totals, products, rotations and the picks of a list.
#include <charconv>
#include <cmath>

#include <unicode/uchar.h>

#include "Wendril.Core/Runtime/CorePackage/Arrangement.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Core/Runtime/Values/WholeNumbers.h"

namespace Wendril::Core {
namespace {

using namespace Methods;

// The view points into the receiver's own text, so it must not be kept longer than that value
// lives.
std::u16string_view View(const Value& receiver) { return Values::Unwrap(receiver).TextView(); }
std::u16string Number(double n) { return Values::FormatNumber(n); }

const RegexValue& NumberPattern() {
  // Built on the first call and shared by later ones. A minus belongs to the number only when no
  // letter, digit or underscore stands right before it: "3-5" reads as 3 and 5, while "3 -5" reads
  // as 3 and -5. A dot counts only with digits on both sides.
  static const Ref<RegexValue> pattern = OwnPattern(u"(?:(?<![\\p{L}\\p{Nd}_])-)?\\d+(?:\\.\\d+)?");
  return *pattern;
}
const RegexValue& BlankLinePattern() {
  // A whole run of blank lines, spaces and tabs included, is one match, so four line feeds in a
  // row part two blocks without an empty one between them. Carriage returns are not covered, so
  // they have to be gone before this runs.
  static const Ref<RegexValue> pattern = OwnPattern(u"\\n[ \\t]*\\n(?:[ \\t]*\\n)*");
  return *pattern;
}

// A match of the number pattern as a number; digits of any script count by their value.
Value ReadNumber(std::u16string_view match) {
  // Both strings get the same characters: the narrow one feeds std::from_chars, the wide one the
  // big-integer parser.
  std::string ascii;
  std::u16string plain;
  for (char16_t c : match) {
    if (c == u'-' || c == u'.') {
      ascii += static_cast<char>(c);
    } else {
      const std::int32_t digit = u_charDigitValue(c);
      ascii += static_cast<char>('0' + (digit >= 0 && digit <= 9 ? digit : 0));
    }
    plain += static_cast<char16_t>(ascii.back());
  }
  // A double holds every whole number of 15 digits exactly, but not every longer one. Text of more
  // than 15 characters, a minus included, is therefore tried as a big integer first; if that parse
  // fails, or there is a decimal point, the double below is used.
  if (ascii.find('.') == std::string::npos && plain.size() > 15) {
    Value big;
    if (WholeNumbers::TryParseBig(plain, big)) return big;
  }
  double number = 0;
  // std::from_chars ignores the locale, so the dot is the decimal point on every machine.
  std::from_chars(ascii.data(), ascii.data() + ascii.size(), number);
  return Value::Number(number);
}

// Appends to `out` and never clears it, which lets the list version gather the numbers of many
// texts into one result.
void NumbersIn(std::u16string_view text, std::vector<Value>& out) {
  for (const auto& [start, length] : MatchSpans(NumberPattern(), text)) {
    out.push_back(ReadNumber(text.substr(start, length)));
  }
}

Value TextNumbers(const Value& receiver, CallContext&) {
  std::vector<Value> out;
  NumbersIn(View(receiver), out);
  return MakeList(std::move(out));
}

Value ListNumbers(const Value& receiver, CallContext&) {
  std::vector<Value> out;
  // Depth first with an explicit stack, so a deep list cannot exhaust the native stack.
  std::vector<std::pair<std::vector<Value>, std::size_t>> stack;
  // Each entry is a list and the place of its next item, so the walk can leave a list for a nested
  // one and carry on where it stopped. For [1, [2, "3 4"], 5] the result is 1, 2, 3, 4, 5.
  stack.emplace_back(Items(receiver), 0);
  while (!stack.empty()) {
    auto& [items, at] = stack.back();
    if (at >= items.size()) {
      stack.pop_back();
      continue;
    }
    // The item is copied and the place moved on before anything is pushed: pushing can move the
    // stack's storage, and `items` and `at` refer into it.
    const Value item = Values::Unwrap(items[at++]);
    // Numbers are kept as they are, texts are searched and lists are entered; an item of another
    // kind is passed over without an error.
    if (item.IsNumeric()) {
      out.push_back(item);
    } else if (item.IsText()) {
      NumbersIn(item.TextView(), out);
    } else if (item.IsList()) {
      stack.emplace_back(Items(item), 0);
    }
  }
  return MakeList(std::move(out));
}

std::u16string WithoutCarriageReturns(std::u16string_view text_in) {
  std::u16string text(text_in);
  std::size_t write = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a carriage return right before a line feed is dropped; a lone one stays. The text is
    // packed in place, which works because `write` never gets ahead of `i`, so the character
    // looked at next is still the original.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    text[write++] = text[i];
  }
  text.resize(write);
  return text;
}

// Returns a part of the view it was given, so the text behind it has to outlive the result.
std::u16string_view TrimLineFeeds(std::u16string_view text) {
  while (!text.empty() && text.front() == u'\n') text.remove_prefix(1);
  while (!text.empty() && text.back() == u'\n') text.remove_suffix(1);
  return text;
}

Value Blocks(const Value& receiver, CallContext&) {
  const std::u16string whole = WithoutCarriageReturns(View(receiver));
  // `whole` owns the characters that `text` and the blocks cut from it look at, so it must stay a
  // named local. Trimming first keeps line feeds at either end from making empty blocks.
  const std::u16string_view text = TrimLineFeeds(whole);
  std::vector<Value> out;
  if (text.empty()) return MakeList(std::move(out));
  std::size_t from = 0;
  for (const auto& [start, length] : MatchSpans(BlankLinePattern(), text)) {
    out.push_back(Value::Text(TrimLineFeeds(text.substr(from, start - from))));
    from = start + length;
  }
  // The text after the last blank line has no match behind it, so it is added here. A text without
  // blank lines comes through here as its only block.
  out.push_back(Value::Text(TrimLineFeeds(text.substr(from))));
  return MakeList(std::move(out));
}

Value Grid(const Value& receiver, CallContext&) {
  std::u16string text = WithoutCarriageReturns(View(receiver));
  // Only one closing line feed is dropped: "ab\ncd\n" gives two rows, while "ab\n\n" still gives a
  // second, empty one.
  if (!text.empty() && text.back() == u'\n') text.pop_back();
  std::vector<Value> rows;
  if (text.empty()) return MakeList(std::move(rows));
  std::size_t from = 0;
  while (true) {
    // On the last line find() returns npos, which the minimum turns into the end of the text; that
    // is also what ends the loop below.
    const std::size_t end = std::min(text.find(u'\n', from), text.size());
    const std::u16string_view line = std::u16string_view(text).substr(from, end - from);
    std::vector<Value> cells;
    // A cell is one cluster and not one UTF-16 unit, so a character written with several units
    // stays in a single cell. Rows may differ in length.
    for (const auto& [start, stop] : Clusters(line)) {
      cells.push_back(Value::Text(line.substr(start, stop - start)));
    }
    rows.push_back(MakeList(std::move(cells)));
    if (end >= text.size()) break;
    from = end + 1;
  }
  return MakeList(std::move(rows));
}

Value Product(const Value& receiver, CallContext& context) {
  std::optional<ItemCall> fn;
  // Without a function the items themselves are multiplied.
  if (context.Argument(0, u"fn")) fn.emplace(context, Fn(context, 0, u"fn"));
  const std::u16string display = Display(context);
  // Starting from 1 makes the product of an empty list 1.
  Value total = Value::Number(1);
  for (Value item : Items(receiver)) {
    if (fn) item = fn->One(item);
    Value value = Values::Unwrap(item);
    // A big integer goes in as it is, because a double would lose its lower digits; everything
    // else has to convert to a number.
    if (!value.IsBigInt()) value = Value::Number(Values::ToNumber(value, display));
    total = WholeNumbers::Apply(u"*", total, value, display);
  }
  return total;
}

// Picks beyond this many are refused before any is made.
constexpr double kMaxArrangements = 1000000;

// The count comes as a double so that a huge one grows towards infinity and is refused, where an
// integer could wrap round to a small value and pass.
void CheckArrangements(double count, std::u16string_view display) {
  if (count > kMaxArrangements) {
    throw WendrilException(std::u16string(display) +
                               u" would make more than the 1,000,000 lists it allows. Pick fewer "
                               u"items or a smaller size.",
                           u"Limit");
  }
}

// Needs s <= n, or the unsigned subtraction wraps. After step i the count is the number of ways to
// pick i from n - s + i, so each division comes out whole: for 5 and 2 it goes 1, 4, 10.
double Choose(std::size_t n, std::size_t s) {
  double count = 1;
  for (std::size_t i = 1; i <= s; ++i) {
    count = count * static_cast<double>(n - s + i) / static_cast<double>(i);
  }
  return count;
}

// Needs s <= n as well. It multiplies n, n - 1 and so on, s factors in all: 5 and 2 give 20. Nine
// items in full give 362,880 and pass the limit, ten give 3,628,800 and don't.
double Arrange(std::size_t n, std::size_t s) {
  double count = 1;
  for (std::size_t i = 0; i < s; ++i) count *= static_cast<double>(n - i);
  return count;
}

// Has to run before the size is cast to an unsigned type, where -1 would become an enormous
// number.
std::int32_t Size(CallContext& context, std::int32_t size) {
  if (size < 0) {
    throw WendrilException(
        Display(context) + u" needs a size of 0 or more, not " + Number(size) + u".", u"Argument");
  }
  return size;
}

Value Combinations(const Value& receiver, CallContext& context) {
  const auto s = static_cast<std::size_t>(Size(context, Int(context, 0, u"size")));
  const std::vector<Value> items = Items(receiver);
  const std::size_t n = items.size();
  std::vector<Value> out;
  // Asking for more items than there are gives an empty list, not an error. The return also
  // protects Choose, which needs s <= n.
  if (n < s) return MakeList(std::move(out));
  CheckArrangements(Choose(n, s), u"->combinations()");
  // `index` holds rising positions, starting at 0, 1, 2 and so on. Picks are made by position and
  // not by value, so equal items in the list can give equal picks.
  std::vector<std::size_t> index(s);
  for (std::size_t d = 0; d < s; ++d) index[d] = d;
  while (true) {
    std::vector<Value> pick;
    pick.reserve(s);
    for (std::size_t i : index) pick.push_back(items[i]);
    out.push_back(Arrangement::Make(std::move(pick)));
    // The rightmost index that can still move on, then every index after it right behind it.
    std::size_t d = s;
    while (d > 0 && index[d - 1] == n - (s - (d - 1))) --d;
    // No index can move, so this was the last pick. A size of 0 ends here too, after giving one
    // empty pick.
    if (d == 0) break;
    // With 4 items and size 2, after [0, 3] the second index is at its end, so the first moves to
    // 1 and the second restarts behind it at 2. The full order is 01, 02, 03, 12, 13, 23.
    ++index[d - 1];
    for (std::size_t e = d; e < s; ++e) index[e] = index[e - 1] + 1;
  }
  return MakeList(std::move(out));
}

Value Permutations(const Value& receiver, CallContext& context) {
  const std::vector<Value> items = Items(receiver);
  const std::size_t n = items.size();
  // Without a size each permutation uses the whole list.
  std::size_t s = n;
  if (ArgSet(context, 0, u"size"))
    s = static_cast<std::size_t>(Size(context, Int(context, 0, u"size")));
  std::vector<Value> out;
  if (n < s) return MakeList(std::move(out));
  CheckArrangements(Arrange(n, s), u"->permutations()");
  std::vector<std::size_t> path;
  // `path` holds the positions picked so far and `used` marks the same ones. They must change
  // together, or an item would be picked twice or never again.
  std::vector<bool> used(n, false);
  // Depth first over the indexes; `next[d]` is where depth d tries next.
  std::vector<std::size_t> next(s + 1, 0);
  std::size_t depth = 0;
  while (true) {
    if (depth == s) {
      std::vector<Value> pick;
      pick.reserve(s);
      for (std::size_t i : path) pick.push_back(items[i]);
      out.push_back(Arrangement::Make(std::move(pick)));
      // Only size 0 gets here at depth 0: it has given its one empty pick and there is nothing to
      // go back to.
      if (depth == 0) break;
      --depth;
      // Frees the last position so that the depth above can go on to its next choice. Three items
      // with size 2 come out as 01, 02, 10, 12, 20, 21.
      used[path.back()] = false;
      path.pop_back();
      continue;
    }
    std::size_t& at = next[depth];
    while (at < n && used[at]) ++at;
    if (at >= n) {
      if (depth == 0) break;
      at = 0;
      --depth;
      used[path.back()] = false;
      path.pop_back();
      continue;
    }
    used[at] = true;
    path.push_back(at);
    ++at;
    ++depth;
    // A new depth starts again from the first position. Depth can equal s here, which is why
    // `next` has s + 1 entries.
    next[depth] = 0;
  }
  return MakeList(std::move(out));
}

Value Scan(const Value& receiver, CallContext& context) {
  ItemCall call(context, Fn(context, 0, u"fn"));
  const Value* initial = context.Argument(1, u"initial");
  // An optional keeps "no total yet" apart from a total that is null, which a function may well
  // return.
  std::optional<Value> total;
  if (initial) total = *initial;
  std::vector<Value> out;
  for (const Value& item : Items(receiver)) {
    Value output;
    // Without an initial value the first item becomes the first total and the function isn't
    // called for it. Adding up [1, 2, 3] gives 1, 3, 6; with an initial 10 it gives 11, 13, 16,
    // and the 10 itself is not in the result.
    if (total) {
      output = call.Two(*total, item);
    } else {
      output = item;
    }
    out.push_back(output);
    total = output;
  }
  return MakeList(std::move(out));
}

std::u16string Cells(std::size_t n) { return n == 1 ? u" cell" : u" cells"; }

std::size_t GridIndex(const Value& value, std::size_t count, std::u16string_view name,
                      std::optional<std::u16string> context_text) {
  const double number = Values::ToNumber(value, name == u"row" ? u"A row" : u"A column");
  // Written as a negated comparison so that NaN, which equals nothing, is refused too.
  if (!(number == std::floor(number)) || std::isinf(number)) {
    throw WendrilException(u"A " + std::u16string(name) +
                               u" is a whole number from 0 (or from -1 for the last), not " +
                               Number(number) + u".",
                           u"Argument");
  }
  // A negative number counts from the end: with 5 rows -1 is 4, while -6 becomes -1 and is refused
  // below. With a count of 0 no number passes, so callers need no check for an empty list.
  const double at = number < 0 ? number + static_cast<double>(count) : number;
  if (at >= 0 && at < static_cast<double>(count)) return static_cast<std::size_t>(at);
  if (!context_text) {
    context_text = u"The list has " + Number(static_cast<double>(count)) + u" " +
                   std::u16string(name) + (count == 1 ? u"" : u"s");
  }
  throw WendrilException(*context_text + u", so there is no " + std::u16string(name) + u" " +
                             Number(number) + u". " + (name == u"row" ? u"Rows" : u"Columns") +
                             u" count from 0, and -1 is the last.",
                         u"Argument");
}

std::vector<Value> GridColumn(const std::vector<std::vector<Value>>& rows, std::size_t at) {
  std::vector<Value> column;
  for (const auto& row : rows) {
    // A row too short for the column is skipped, not filled with null, so a place in the result
    // need not be the row's number.
    if (at < row.size()) column.push_back(row[at]);
  }
  return column;
}

Value GridCells(const Value& receiver, CallContext& context) {
  std::vector<std::vector<Value>> rows;
  const std::vector<Value> items = Items(receiver);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!Values::Unwrap(items[i]).IsList()) {
      throw WendrilException(u"->cells() reads a list of lists, such as a ->grid(), but item " +
                                 Number(double(i)) + u" is " + Values::Describe(items[i]) + u".",
                             u"Argument");
    }
    rows.push_back(Items(items[i]));
  }
  // Each alternative in the registered parameter text has a position of its own: row 0, rows 1,
  // column 2, columns 3.
  const Value* row = ArgSet(context, 0, u"row");
  const Value* column = ArgSet(context, 2, u"column");
  const bool all_rows = Flag(context, 1, u"rows"), all_columns = Flag(context, 3, u"columns");
  if (all_rows && row) {
    throw WendrilException(
        u"->cells() takes row: or rows, not both: row: 0 picks one row, and rows gives every row.",
        u"Argument");
  }
  if (all_columns && column) {
    throw WendrilException(
        u"->cells() takes column: or columns, not both: column: 0 picks one column, and columns "
        u"gives every column.",
        u"Argument");
  }
  if (all_rows && all_columns) {
    throw WendrilException(
        u"rows and columns read the same cells two ways, so give one: ->cells(rows) is a list of "
        u"rows, and ->cells(columns) a list of columns.",
        u"Argument");
  }
  if (all_columns && row) {
    const std::u16string written = Values::ToStr(*row);
    throw WendrilException(
        u"One row already crosses every column, so columns adds nothing: use "
        u"->cells(row: " +
            written + u"), or ->cells(row: " + written + u", column: 0) for one cell.",
        u"Argument");
  }
  std::size_t width = 0;
  for (const auto& r : rows) width = std::max(width, r.size());
  if (row) {
    const std::size_t at = GridIndex(*row, rows.size(), u"row", std::nullopt);
    const auto& picked = rows[at];
    if (!column) return MakeList(picked);
    const std::u16string context_text = u"Row " + Values::ToStr(*row) + u" has " +
                                        Number(double(picked.size())) + Cells(picked.size());
    // The column is counted within the picked row, so -1 is that row's own last cell.
    return picked[GridIndex(*column, picked.size(), u"column", context_text)];
  }
  if (column) {
    std::optional<std::u16string> context_text;
    if (width > 0) context_text = u"The longest row has " + Number(double(width)) + Cells(width);
    // Here the column is counted within the longest row: with rows of 2 and 3 cells, -1 means
    // column 2 and only the longer row has a cell to give.
    return MakeList(GridColumn(rows, GridIndex(*column, width, u"column", context_text)));
  }
  std::vector<Value> out;
  if (all_columns) {
    for (std::size_t c = 0; c < width; ++c) out.push_back(MakeList(GridColumn(rows, c)));
  } else {
    for (auto& r : rows) out.push_back(MakeList(std::move(r)));
  }
  return MakeList(std::move(out));
}

Value PositionsOf(const Value& receiver, CallContext& context) {
  const Value* given = context.Argument(0, u"item");
  // An absent item is looked for as null, so the call then finds the null cells.
  const Value item = given ? *given : Value();
  std::optional<ItemCall> call;
  // A function is a test called on each cell, so cells that hold a function can't be looked up by
  // equality here.
  if (Values::Unwrap(item).IsFunction()) call.emplace(context, Values::Unwrap(item));
  std::vector<Value> out;
  const std::vector<Value> rows = Items(receiver);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (!Values::Unwrap(rows[r]).IsList()) {
      throw WendrilException(
          u"->positions_of() looks through a list of lists, such as a ->grid(), but item " +
              Number(double(r)) + u" is " + Values::Describe(rows[r]) +
              u". For a plain list, use ->index_of().",
          u"Argument");
    }
    const std::vector<Value> cells = Items(rows[r]);
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const bool match =
          call ? Values::Truthy(call->One(cells[c])) : Values::LooseEquals(cells[c], item);
      if (match) out.push_back(PointOf(r, c));
    }
  }
  return MakeList(std::move(out));
}

Value Rotate(const Value& receiver, CallContext& context) {
  std::vector<Value> items = Items(receiver);
  // An empty list has to leave before the remainder below, which would divide by zero.
  if (items.empty()) return MakeList(std::move(items));
  const auto n = static_cast<std::int64_t>(items.size());
  const std::int64_t by = Int(context, 0, u"by");
  // The remainder keeps the sign of `by`, so n is added and the remainder taken again to land in 0
  // to n - 1. With 5 items, 7 becomes 2 and the third item comes first; -1 becomes 4 and the last
  // item comes first. Both operands are signed, or a negative `by` would wrap.
  const std::int64_t b = ((n + by % n) % n);
  std::rotate(items.begin(), items.begin() + b, items.end());
  return MakeList(std::move(items));
}

}  // namespace

// The handlers read arguments by position and name, so a change to a parameter text here has to be
// made in its handler too.
void CorePackage::RegisterSequenceMethods(PackageBuilder& builder) {
  builder.Method(u"string", u"numbers", TextNumbers, u"");
  builder.Method(u"list", u"numbers", ListNumbers, u"");
  builder.Method(u"string", u"blocks", Blocks, u"");
  builder.Method(u"string", u"grid", Grid, u"");
  builder.Method(u"list", u"product", Product, u"fn(item)?");
  builder.Method(u"list", u"combinations", Combinations, u"size: number");
  builder.Method(u"list", u"permutations", Permutations, u"size?: number");
  builder.Method(u"list", u"scan", Scan, u"fn(total, item), initial?");
  builder.Method(u"list", u"cells", GridCells,
                 u"(row: number | rows: bool)?, (column: number | columns: bool)?");
  builder.Method(u"list", u"positions_of", PositionsOf, u"item").TakesMissing = true;
  builder.Method(u"list", u"rotate", Rotate, u"by: number");
}

}  // namespace Wendril::Core
