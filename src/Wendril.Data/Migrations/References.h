// Foreign keys of migration columns: what `references:` points to, checked against the tables
// the earlier steps made, with the on-delete rule and constraint name the DDL needs.
#pragma once

#include <string>

#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/Migrations/Schema.h"

namespace Wendril::Data::References {

// The column with its references completed; `table` is the table it belongs to as the step
// holds it (so a table may point into itself before it is in the schema).
ColumnSpec Resolve(const Schema& schema, const TableSpec& table, const ColumnSpec& column);
// "Can't <action>: <table> has no column called <column>." with a closest-name hint.
Core::WendrilException NoColumn(const TableSpec& table, std::u16string_view column,
                                std::u16string_view action);

}  // namespace Wendril::Data::References

namespace Wendril::Data::Indexes {

// Fails when the index names no columns or a column the table doesn't have.
void Check(const TableSpec& table, const std::vector<std::u16string>& columns);

}  // namespace Wendril::Data::Indexes
