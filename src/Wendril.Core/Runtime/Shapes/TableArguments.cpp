/*
 * Turns the loosely typed arguments of a table into headings, rows of cells and alignments. Read
 * checks the values and works out which keys make the columns, then uses Path to pick each cell of
 * a map row. Bad input is raised through the caller's error maker, with the argument's name.
 * ColumnCount and AlignOf work on the finished table, where rows may differ in length and
 * alignments may be missing.
 */
#include "Wendril.Core/Runtime/Shapes/TableArguments.h"

#include <algorithm>

#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Core {

std::optional<Value> TableArguments::Path(const MapObject& map, std::u16string_view key) {
  Value item;
  if (map.TryGet(key, item)) return item;
  const MapObject* current = &map;
  std::size_t start = 0;
  while (true) {
    // For 'user.name' the first dot is at 4, so the step is 'user' and start becomes 5; no further
    // dot is found, so 'name' is the last step and its value is the answer.
    std::size_t dot = key.find(u'.', start);
    std::u16string_view step = key.substr(
        start, dot == std::u16string_view::npos ? std::u16string_view::npos : dot - start);
    if (!current || !current->TryGet(step, item)) return std::nullopt;
    if (dot == std::u16string_view::npos) return item;
    // A value that isn't a map leaves current null, so a step that still follows gives none
    // instead of an error.
    const Value& next = Values::Unwrap(item);
    current = next.IsMap() ? next.As<MapObject>() : nullptr;
    start = dot + 1;
  }
}

TableArguments TableArguments::Read(const Value& rows_value, const std::optional<Value>& columns,
                                    const std::optional<Value>& align, bool header,
                                    const ErrorMaker& error) {
  TableArguments table;
  const Value& rows = Values::Unwrap(rows_value);
  if (!rows.IsList()) {
    throw error(u"rows",
                u"rows should be a list of rows: maps such as { name: 'Pemra', age: 36 }, or "
                u"lists, not " +
                    Values::Describe(rows) + u".");
  }
  std::vector<Value> items;
  for (std::size_t i = 0; i < Values::ListCount(rows); ++i)
    items.push_back(Values::ListAt(rows, i));
  // Pairs of heading and key.
  std::optional<std::vector<std::pair<std::u16string, std::u16string>>> keys;
  // A null columns argument counts as not given, so the keys may still come from the first row.
  if (columns && !columns->IsNull()) {
    const Value& given = Values::Unwrap(*columns);
    keys.emplace();
    if (given.IsMap()) {
      for (const MapObject::Entry& entry : given.As<MapObject>()->Snapshot())
        keys->emplace_back(std::u16string(entry.Key.TextView()), Values::ToStr(entry.Item));
    } else if (given.IsList()) {
      for (std::size_t i = 0; i < Values::ListCount(given); ++i) {
        std::u16string text = Values::ToStr(Values::ListAt(given, i));
        keys->emplace_back(text, text);
      }
    } else {
      throw error(u"columns",
                  u"columns should be a list of keys ['name', 'age'] or a map from heading to key "
                  u"{ Name: 'name' }.");
    }
  } else if (!items.empty() && Values::Unwrap(items.front()).IsMap()) {
    // Only the first row is asked for its keys. A key that first turns up in a later row gets no
    // column.
    keys.emplace();
    for (const Value& key : Values::Unwrap(items.front()).As<MapObject>()->Keys())
      keys->emplace_back(std::u16string(key.TextView()), std::u16string(key.TextView()));
  }
  std::size_t first_data = 0;
  if (header && keys) {
    table.Headings.emplace();
    for (const auto& [heading, key] : *keys) table.Headings->push_back(heading);
  } else if (header && !items.empty() && Values::Unwrap(items.front()).IsList()) {
    // Rows that are lists have no keys, so the first one supplies the headings and first_data
    // skips it below. When columns were given, the branch above is taken and the first list stays
    // a data row.
    const Value& first = Values::Unwrap(items.front());
    table.Headings.emplace();
    for (std::size_t i = 0; i < Values::ListCount(first); ++i)
      table.Headings->push_back(Values::ToStr(Values::ListAt(first, i)));
    first_data = 1;
  }
  for (std::size_t r = first_data; r < items.size(); ++r) {
    const Value& row = Values::Unwrap(items[r]);
    std::vector<Value> cells;
    if (row.IsMap()) {
      const auto* map = row.As<MapObject>();
      if (keys) {
        // A missing key still adds an empty cell, so the cells after it stay under their own
        // headings.
        for (const auto& [heading, key] : *keys) cells.push_back(Path(*map, key).value_or(Value()));
      } else {
        // Reached when columns weren't given and the first row isn't a map: the values go in by
        // the map's own order, not matched to any heading.
        for (const MapObject::Entry& entry : map->Snapshot()) cells.push_back(entry.Item);
      }
    } else if (row.IsList()) {
      for (std::size_t i = 0; i < Values::ListCount(row); ++i)
        cells.push_back(Values::ListAt(row, i));
    } else {
      // Any other value makes a row of one cell.
      cells.push_back(items[r]);
    }
    table.Rows.push_back(std::move(cells));
  }
  if (align && !align->IsNull()) {
    const Value& given = Values::Unwrap(*align);
    if (!given.IsList()) {
      throw error(u"align",
                  u"align should be a list with left, center or right for each column, such as "
                  u"['left', 'right'], not " +
                      Values::Describe(given) + u".");
    }
    for (std::size_t i = 0; i < Values::ListCount(given); ++i) {
      std::u16string written = Values::ToStr(Values::ListAt(given, i));
      // Case and outer spaces don't matter, so ' Centre ' ends up as 'center', while the error
      // below quotes the text as it was written.
      std::u16string word = Syntax::TextCase::ToLowerInvariant(Syntax::Trimming::Trim(written));
      if (word == u"centre") word = u"center";
      if (word != u"left" && word != u"center" && word != u"right") {
        throw error(u"align", u"align: '" + written +
                                  u"' isn't a column alignment. Use left, center or right for "
                                  u"each column, such as ['left', 'right'].");
      }
      table.Aligns.push_back(word);
    }
  }
  return table;
}

std::size_t TableArguments::ColumnCount() const {
  // The widest row counts as well as the headings: two headings with rows of three cells and one
  // cell give 3.
  std::size_t count = Headings ? Headings->size() : 0;
  for (const auto& row : Rows) count = std::max(count, row.size());
  return count;
}

std::u16string TableArguments::AlignOf(std::size_t column) const {
  if (column < Aligns.size()) return Aligns[column];
  // Without a given alignment the cells decide: numbers go right, and a single other value sends
  // the column left. Null cells and rows too short for the column have no say, so 1, null, 3 is
  // right, and a column with only nulls is left.
  bool any = false;
  for (const auto& row : Rows) {
    if (column >= row.size()) continue;
    const Value& cell = Values::Unwrap(row[column]);
    if (cell.IsNull()) continue;
    if (!cell.IsNumber()) return u"left";
    any = true;
  }
  return any ? u"right" : u"left";
}

}  // namespace Wendril::Core
