// Small builders of columns and tables for the migration tests.
#pragma once

#include "Wendril.Data/Dialects.h"
#include "Wendril.Data/Migrations/Step.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Data::Fixtures {

// Builds column and table specs that set only what a test cares about and leave the other settings
// at their defaults. KeyCol and RefCol start from Col, and Table gathers columns and indexes into
// one spec. ErrorOf and the three dialect functions serve the checks themselves.
inline ColumnSpec Col(std::u16string name, ColumnKind kind = ColumnKind::Text) {
  ColumnSpec column;
  column.Name = std::move(name);
  column.Kind = kind;
  return column;
}

inline ColumnSpec KeyCol(std::u16string name = u"id") {
  ColumnSpec column = Col(std::move(name), ColumnKind::Integer);
  column.Key = true;
  column.Auto = true;
  return column;
}

// An integer, so that it matches the key that KeyCol makes. Only the table is named, not the
// column referred to.
inline ColumnSpec RefCol(std::u16string name, std::u16string table) {
  ColumnSpec column = Col(std::move(name), ColumnKind::Integer);
  column.References = std::move(table);
  return column;
}

inline TableSpec Table(std::u16string name, std::vector<ColumnSpec> columns,
                       std::vector<TableIndex> indexes = {}) {
  TableSpec table;
  table.Name = std::move(name);
  table.Columns = std::move(columns);
  table.Indexes = std::move(indexes);
  return table;
}

// Gives a fixed text when nothing is thrown, so a comparison with the expected message fails
// readably. Exceptions of other types pass through.
inline std::u16string ErrorOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const Core::WendrilException& error) {
    return error.Message();
  }
  return u"(no error)";
}

// These return references, so a test can take their addresses and loop over the dialects.
inline const Dialect& Sqlite() { return *Dialect::ForDriver(u"sqlite"); }
inline const Dialect& Postgres() { return *Dialect::ForDriver(u"postgres"); }
inline const Dialect& MySql() { return *Dialect::ForDriver(u"mysql"); }

}  // namespace Wendril::Data::Fixtures
