// The in-memory picture of a database's tables that migrations are replayed onto, without
// touching a database. Table names are unique and compared exactly.
#pragma once

#include <string>
#include <vector>

#include "Wendril.Data/Migrations/TableSpec.h"

namespace Wendril::Data {

class Schema {
 public:
  std::vector<TableSpec> Tables;

  const TableSpec* Table(std::u16string_view name) const;
  // The table, or a `Migration` error: "Can't <action>: the migrations before this one don't
  // make a table called <name>." with a closest-name hint.
  const TableSpec& Need(std::u16string_view name, std::u16string_view action) const;
  void Add(TableSpec table);
  void Remove(std::u16string_view name);
  void Replace(std::u16string_view name, TableSpec table);
  Schema Clone() const;
};

}  // namespace Wendril::Data
