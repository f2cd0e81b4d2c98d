// One table as the migrations build it: its columns in order, its indexes and, for a key of
// several columns, that key. Steps change a table by cloning it, never in place.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Wendril.Data/Dialect.h"
#include "Wendril.Data/Migrations/ColumnSpec.h"

namespace Wendril::Data {

struct TableSpec {
  std::u16string Name;
  std::vector<ColumnSpec> Columns;
  std::vector<TableIndex> Indexes;
  std::optional<std::vector<std::u16string>> Key;

  const ColumnSpec* Column(std::u16string_view name) const;
  // Whether the database keeps an index the column is covered by (the key, a foreign key, a
  // column of the composite key or of any index).
  bool Indexed(std::u16string_view name) const;
  // The first index with this flag and exactly these columns in this order; names aside.
  const TableIndex* IndexOf(const std::vector<std::u16string>& columns, bool unique) const;
  TableSpec Clone(std::optional<std::u16string> name = std::nullopt) const;
  // The tables its foreign keys point to, once each, in column order, itself left out.
  std::vector<std::u16string> Parents() const;
};

}  // namespace Wendril::Data
