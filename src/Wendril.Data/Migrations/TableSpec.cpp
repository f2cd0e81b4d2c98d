/*
 * Answers questions about one table by scanning its vectors in order. Column and IndexOf return
 * pointers into those vectors, or null for no match, and the pointers hold only as long as the
 * table and its vectors stay unchanged.
 */
#include "Wendril.Data/Migrations/TableSpec.h"

#include <algorithm>

namespace Wendril::Data {

const ColumnSpec* TableSpec::Column(std::u16string_view name) const {
  for (const ColumnSpec& column : Columns) {
    if (column.Name == name) return &column;
  }
  return nullptr;
}

bool TableSpec::Indexed(std::u16string_view name) const {
  if (const ColumnSpec* column = Column(name); column && (column->Key || column->References)) {
    return true;
  }
  // The position in the key doesn't matter: with a key of (a, b), b counts as indexed too.
  if (Key && std::find(Key->begin(), Key->end(), name) != Key->end()) return true;
  for (const TableIndex& index : Indexes) {
    if (std::find(index.Columns.begin(), index.Columns.end(), name) != index.Columns.end()) {
      return true;
    }
  }
  return false;
}

const TableIndex* TableSpec::IndexOf(const std::vector<std::u16string>& columns,
                                     bool unique) const {
  for (const TableIndex& index : Indexes) {
    if (index.Unique == unique && index.Columns == columns) return &index;
  }
  return nullptr;
}

// Only the table's name can change; index and foreign key names are copied as they are, even when
// they contain the old one.
TableSpec TableSpec::Clone(std::optional<std::u16string> name) const {
  TableSpec copy = *this;
  if (name) copy.Name = std::move(*name);
  return copy;
}

std::vector<std::u16string> TableSpec::Parents() const {
  std::vector<std::u16string> parents;
  for (const ColumnSpec& column : Columns) {
    if (!column.References || *column.References == Name) continue;
    if (std::find(parents.begin(), parents.end(), *column.References) == parents.end()) {
      parents.push_back(*column.References);
    }
  }
  return parents;
}

}  // namespace Wendril::Data
