/*
 * Keeps CSV as the text it was written in and reads it anew each time a member asks for its
 * headers or cells. Parse lets text in when Csv::Problem finds nothing wrong, and stores no parsed
 * rows. The work sits in Cells: it splits the text into lines, sets the header line apart, refuses
 * arguments that contradict each other, narrows to one row if asked, and then builds cells, maps
 * or lists, with ColumnIndex and Column handling the column side. That order matters, because row
 * numbers count data lines after the header is gone. A bad call throws with type Argument, while
 * data that doesn't fit the call throws with type Format.
 */
#include "Wendril.Core/Runtime/Natives/CsvType.h"

#include <cmath>
#include <unordered_set>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Natives/FencedFile.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Values/Csv.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

namespace {

// A value that isn't native text reads as empty text instead of failing, so the callers here treat
// it as an empty csv.
std::u16string TextOf(const Value& value) {
  auto* native = dynamic_cast<NativeText*>(Values::Unwrap(value).Object());
  return native ? native->Text() : std::u16string();
}

std::u16string Number(double n) { return Values::FormatNumber(n); }
// Only exactly one is singular: 1 gives "1 cell", while 0 gives "0 cells".
std::u16string CellCount(std::size_t n) {
  return Number(static_cast<double>(n)) + (n == 1 ? u" cell" : u" cells");
}

// The noreturn mark lets ColumnIndex end in a call to Fail with no return after it.
[[noreturn]] void Fail(std::u16string message, std::u16string_view type) {
  throw WendrilException(std::move(message), type);
}

Value List(std::vector<Value> items) { return Value::Object(ListObject::Make(std::move(items))); }

// Lists the first line's cells as they are. Unlike Cells it doesn't refuse empty or repeated
// names, so it can answer for a csv whose ->cells() call fails on its headers.
Value Headers(const Value& self) {
  const std::u16string text = TextOf(self);
  std::vector<Value> names;
  if (Csv::HasHeader(text)) {
    const auto rows = Csv::Lines(nullptr, text);
    // front() on an empty vector is undefined, so the rows are checked even after HasHeader has
    // said yes.
    if (!rows.empty()) {
      for (const auto& cell : rows.front().Cells) names.push_back(Value::Text(cell));
    }
  }
  return List(std::move(names));
}

Value CellsMethod(const Value& self, CallContext& context) { return CsvType::Cells(context, self); }

// Next to the calling script; a script given as text has no folder of its own.
Value SaveMethod(const Value& self, CallContext& context) {
  const Value* path = context.Argument(0, u"path");
  std::optional<std::u16string> base;
  if (context.CallModule && context.CallModule->Path) base = context.CallModule->Directory;
  // Semantic text is written from its own text, so the file gets the csv as it was typed; another
  // kind of value falls back to its string form.
  const auto* text = dynamic_cast<const ISemanticText*>(Values::Unwrap(self).Object());
  FencedFile::Write(context.Owner.Host(), path ? Values::ToStr(*path) : u"", base, u"csv",
                    text ? text->Text() : Values::ToStr(self));
  return Value();
}

}  // namespace

// Sets result on success and problem on failure, leaving the other one alone. The text is stored
// character for character, with its separators and spacing.
bool CsvType::Parse(std::u16string_view text, Value& result,
                    std::optional<std::u16string>& problem) const {
  int line = 1;
  if (auto why = Csv::Problem(text, line)) {
    problem = std::move(*why);
    return false;
  }
  result = NativeText::Make(u"csv", std::u16string(text));
  return true;
}

// The two false flags ask for plain cell texts with no header handling, so 3 and 3.0 stay
// different cells when GetEquality compares them.
Value CsvType::RawCells(const Value& value) {
  return Csv::ReadText(nullptr, TextOf(value), false, false);
}

// Compares the cells and not the text, so two values may differ in how their cells are separated
// and still be equal. The object is static because the method hands out a reference that must
// outlive the call.
const Equality& CsvType::GetEquality() const {
  static const Equality kCells{u"value", [](const Value& left, const Value& right) {
                                 return Values::StrictEquals(RawCells(left), RawCells(right));
                               }};
  return kCells;
}

// Turns a column argument into a position, either by header name or by number. The number isn't
// checked against the width of the csv, so callers must compare it with each row's length before
// they index.
std::size_t CsvType::ColumnIndex(const std::vector<std::u16string>* header,
                                 const Value& column_in) {
  const Value& column = Values::Unwrap(column_in);
  // Text is tried before numbers, so the text '0' is looked up as a header name and isn't taken as
  // a position.
  if (column.IsText()) {
    const std::u16string_view name = column.TextView();
    if (!header) {
      Fail(
          u"A column is named by the header line, and this csv has none. Count it from 0, such "
          u"as ->cells(column: 0), instead of '" +
              std::u16string(name) + u"'.",
          u"Argument");
    }
    // Names match exactly, including case. Cells has already refused repeated headers, so the
    // first match is the one match.
    for (std::size_t i = 0; i < header->size(); ++i) {
      if ((*header)[i] == name) return i;
    }
    std::u16string names;
    for (const auto& h : *header) names += (names.empty() ? u"" : u", ") + h;
    Fail(u"The csv has no column '" + std::u16string(name) + u"'. Its headers are: " + names + u".",
         u"Argument");
  }
  if (column.IsNumeric()) {
    const double n = Values::ToNumber(column, u"A column");
    // The limits keep the cast to size_t well defined: NaN and -1 fail the first test, 2.5 fails
    // the floor test, and 4294967295 is the largest number let through. Counting back from the end
    // works for rows but not for columns.
    if (n >= 0 && std::floor(n) == n && n < 4294967296.0) return static_cast<std::size_t>(n);
    Fail(u"A column is a whole number from 0, not " + Values::ToStr(column) + u".", u"Argument");
  }
  Fail(
      u"Name the column by its header, ->cells(column: 'price'), or count it from 0, "
      u"->cells(column: 0).",
      u"Argument");
}

// Collects one column from the given rows. With a header, a row too short to reach the column is
// an error. Without one the row is skipped, so the list can be shorter than the rows and its
// positions needn't match row numbers. For rows of 3 and 2 cells, column 0 has two entries and
// column 2 has one.
Value CsvType::Column(const std::vector<CsvRow>& rows, const std::vector<std::u16string>* header,
                      std::size_t number) {
  std::vector<Value> cells;
  std::size_t longest = 0;
  for (const CsvRow& row : rows) {
    longest = std::max(longest, row.Cells.size());
    if (number < row.Cells.size()) {
      cells.push_back(Csv::Cell(row.Cells[number], true));
    } else if (header) {
      Fail(u"Line " + Number(row.Line) + u" of the csv has " + CellCount(row.Cells.size()) +
               u", so it has no column " + Number(static_cast<double>(number)) + u".",
           u"Format");
    }
  }
  // With a header a short row has already failed above, so this concerns a csv without one. A csv
  // with no rows at all gives an empty list, not an error. If the longest row has 2 cells, the
  // message says columns go from 0 to 1.
  if (cells.empty() && !rows.empty()) {
    Fail(u"No row of the csv reaches column " + Number(static_cast<double>(number)) +
             u": the longest has " + CellCount(longest) + u", so columns go from 0 to " +
             Number(static_cast<double>(longest) - 1) + u".",
         u"Format");
  }
  return List(std::move(cells));
}

// Answers ->cells() in stages: read the arguments, split off the header, refuse clashes, pick a
// row, build the answer, convert it. The argument indexes 0 to 5 must keep step with the order of
// names in the signature in DeclareMembers.
Value CsvType::Cells(CallContext& context, const Value& value) {
  const std::u16string text = TextOf(value);
  // An argument passed as null counts as not given, so a script can hand on an optional row,
  // column or type without testing it first.
  auto given = [&](std::size_t index, std::u16string_view name) -> const Value* {
    const Value* v = context.Argument(index, name);
    return v && !v->IsNull() ? v : nullptr;
  };
  auto flag = [&](std::size_t index, std::u16string_view name) {
    const Value* v = context.Argument(index, name);
    return v && Values::Truthy(*v);
  };
  const Value* row = given(0, u"row");
  const bool rows_flag = flag(1, u"rows");
  const Value* column = given(2, u"column");
  const bool columns_flag = flag(3, u"columns");
  const Value* header_argument = context.Argument(4, u"header");
  const Value* as = given(5, u"as");

  // A header argument that is present decides by its truthiness, even when it is null, because it
  // is read without the null check that row, column and as go through. HasHeader guesses from the
  // text when there is none.
  const bool has_header = header_argument ? Values::Truthy(*header_argument) : Csv::HasHeader(text);
  std::vector<CsvRow> rows = Csv::Lines(&context, text);
  std::optional<std::vector<std::u16string>> header;
  if (has_header && !rows.empty()) {
    header = rows.front().Cells;
    std::unordered_set<std::u16string> seen;
    for (const auto& cell : *header) {
      // insert reports false in second when the name is already there. The names become map keys
      // below, so with a header of fruit,price,fruit one fruit cell would overwrite the other.
      if (cell.empty() || !seen.insert(cell).second) {
        Fail(
            u"CSV headers must be nonempty and unique. When the first line is data, say so: "
            u"->cells(not header).",
            u"Format");
      }
    }
    // From here on rows holds data lines, so row 0 is the line after the header. Each row keeps
    // the Line it was read with, which is what the error messages quote.
    rows.erase(rows.begin());
  }
  // Points into header, which lives to the end of the method. Null means no header from here on,
  // both below and in ColumnIndex and Column.
  const std::vector<std::u16string>* names = header ? &*header : nullptr;

  // The rows flag matters just to these checks, since every row is the default. That is why rows
  // together with column: passes and acts like column: alone.
  if (rows_flag && row) {
    Fail(
        u"->cells() takes row: or rows, not both: row: 0 picks one row, and rows gives every "
        u"row.",
        u"Argument");
  }
  if (columns_flag && column) {
    Fail(
        u"->cells() takes column: or columns, not both: column: 0 picks one column, and columns "
        u"gives every column.",
        u"Argument");
  }
  if (rows_flag && columns_flag) {
    Fail(
        u"rows and columns read the same cells two ways, so give one: ->cells(rows) is a list of "
        u"rows, and ->cells(columns) a list of columns.",
        u"Argument");
  }
  if (columns_flag && row) {
    const std::u16string r = Values::ToStr(*row);
    Fail(u"A row's cells are already one a column, so columns adds nothing: use ->cells(row: " + r +
             u"), or ->cells(row: " + r + u", column: 0) for one cell.",
         u"Argument");
  }

  // Kept apart from the row count, because a csv with a single data row still answers with a list
  // unless that row was asked for.
  bool one_row = false;
  if (row) {
    const double n = Values::ToNumber(*row, u"A row");
    if (std::floor(n) != n) {
      Fail(u"A row is a whole number from 0 (or from -1 for the last), not " + Values::ToStr(*row) +
               u".",
           u"Argument");
    }
    const auto count = static_cast<double>(rows.size());
    // A negative number counts back from the end: with 2 rows, -1 becomes 1 and -2 becomes 0,
    // while -3 becomes -1 and is refused. With no rows even 0 is refused, so the index below is in
    // range.
    const double at = n < 0 ? count + n : n;
    if (at < 0 || at >= count) {
      Fail(u"The csv has " + Number(count) + (rows.size() == 1 ? u" row" : u" rows") +
               (names ? u" under its header" : u"") + u", so it has no row " + Values::ToStr(*row) +
               u". Rows count from 0.",
           u"Argument");
    }
    CsvRow picked = rows[static_cast<std::size_t>(at)];
    rows = {std::move(picked)};
    one_row = true;
  }

  Value answer;
  if (column) {
    const std::size_t number = ColumnIndex(names, *column);
    if (!one_row) {
      answer = Column(rows, names, number);
    } else {
      const CsvRow& only = rows.front();
      // For a single cell there are no other rows to fall back on, so a short row is an error here
      // even without a header, where Column would skip it.
      if (number >= only.Cells.size()) {
        Fail(u"Line " + Number(only.Line) + u" of the csv has " + CellCount(only.Cells.size()) +
                 u", so it has no column " + Number(static_cast<double>(number)) + u".",
             u"Format");
      }
      answer = Csv::Cell(only.Cells[number], true);
    }
  } else if (columns_flag) {
    // The header sets the width when there is one, so cells beyond it have no name and stay out of
    // the map. Without a header the longest row sets it, which means each column has at least one
    // cell and Column can't fail for being out of reach.
    std::size_t width = names ? names->size() : 0;
    if (!names) {
      for (const auto& r : rows) width = std::max(width, r.Cells.size());
    }
    if (names) {
      auto map = MapObject::Make();
      for (std::size_t i = 0; i < width; ++i) map->Set((*names)[i], Column(rows, names, i));
      answer = Value::Object(std::move(map));
    } else {
      std::vector<Value> columns;
      for (std::size_t i = 0; i < width; ++i) columns.push_back(Column(rows, names, i));
      answer = List(std::move(columns));
    }
  } else {
    std::vector<Value> out;
    for (const CsvRow& r : rows) {
      if (names) {
        // A map needs one cell for each name, so both shorter and longer rows are refused. This
        // check also keeps the index into Cells within range below.
        if (r.Cells.size() != names->size()) {
          Fail(u"Line " + Number(r.Line) + u" of the csv has " + CellCount(r.Cells.size()) +
                   u" and the header has " + Number(static_cast<double>(names->size())) +
                   u", so it can't be a row of named cells. If the first line is data too, say "
                   u"so: ->cells(not header).",
               u"Format");
        }
        auto map = MapObject::Make();
        for (std::size_t i = 0; i < names->size(); ++i) {
          map->Set((*names)[i], Csv::Cell(r.Cells[i], true));
        }
        out.push_back(Value::Object(std::move(map)));
      } else {
        std::vector<Value> cells;
        for (const auto& cell : r.Cells) cells.push_back(Csv::Cell(cell, true));
        out.push_back(List(std::move(cells)));
      }
    }
    // When a row was picked, rows holds exactly that one, so out has a front to take.
    answer = one_row ? out.front() : List(std::move(out));
  }
  // Conversion comes last and applies to the whole answer, be it a cell, a row, a map or a list.
  // The 5 is the position of as among the arguments.
  if (as) return Shapes::MapAsArgument(context, answer, 5, u"The data");
  return answer;
}

// In the cells signature each alternative in parentheses has a position of its own: row 0, rows 1,
// column 2, columns 3, header 4 and as 5. Moving one means changing the numbers in Cells too.
void CsvType::DeclareMembers(NativeMembers& members) const {
  // With this sample, row: 0 is the apple line because the header is taken off first, column:
  // 'price' gives 3 and 5, and row: 1 with 'price' gives 5.
  const std::u16string prices = u"$prices = ```csv\n  fruit,price\n  apple,3\n  plum,5\n  ```\n";
  members
      .Field(u"headers", u"list",
             u"The names on its first line: ['fruit', 'price'] for a csv that starts "
             u"fruit,price. Empty when the first line is all numbers, as that line is data.",
             &Headers)
      .Examples(u"csv.headers", prices + u"echo $prices.headers")
      .Method(u"cells",
              u"(row: number | rows: bool)?, (column: any | columns: bool)?, header?: bool, as?: "
              u"type",
              u"Its cells. On its own, or with `rows`, every row; with `columns`, every column. "
              u"row: picks one row, counted from 0 (-1 is the last); column: picks one column, "
              u"named by its header or counted from 0. A row and a column together give the one "
              u"cell where they meet, and `rows` with column: gives every row's cell in that "
              u"column. Rows are maps keyed by the header line, or lists of cells when there "
              u"isn't one; columns are a map of lists keyed by the header line, or a list of "
              u"lists. Without a header, rows may be different lengths: a column skips the rows "
              u"too short to reach it. The first line is a header unless every cell on it is a "
              u"number: say `header` or `not header` to choose. Cells written as numbers come "
              u"out as numbers. Cells may be split by commas, tabs, semicolons, or spaces between "
              u"numbers. With as: a type, the result is checked and turned into it.",
              u"any", &CellsMethod)
      .Examples(u"csv->cells", prices +
                                   u"echo $prices->cells(row: 0).fruit\n"
                                   u"echo $prices->cells(column: 'price')\n"
                                   u"echo $prices->cells(row: 1, column: 'price')\n"
                                   u"echo $prices->cells(columns)\n"
                                   u"$readings = ```csv\n  387\n  942\n  945\n  ```\n"
                                   u"echo $readings->cells(column: 0)->sum()\n"
                                   u"$puzzle = ```csv\n  -903 -642 446\n  200 818\n  ```\n"
                                   u"echo $puzzle->cells(row: 0)\n"
                                   u"echo $puzzle->cells(columns)")
      .Method(u"save", u"path: string",
              u"Writes the CSV to a file. Adds .csv when the path has no extension.", u"null",
              &SaveMethod)
      .Examples(u"csv->save", prices + u"$prices->save('prices')");
}

}  // namespace Wendril::Core
