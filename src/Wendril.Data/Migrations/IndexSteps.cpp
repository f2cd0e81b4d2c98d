// The steps that add and drop an index.
#include "Wendril.Data/Migrations/References.h"
#include "Wendril.Data/Migrations/Step.h"

namespace Wendril::Data {

// Used for messages and descriptions, not for SQL: status and created_at become "status,
// created_at".
std::u16string JoinedColumns(const std::vector<std::u16string>& columns) {
  std::u16string out;
  for (const std::u16string& column : columns) {
    if (!out.empty()) out += u", ";
    out += column;
  }
  return out;
}

std::u16string AddIndexStep::Describe() const {
  return (Unique ? u"add unique index on " : u"add index on ") + Table + u" (" +
         JoinedColumns(Columns) + u")";
}

// Works on a clone and swaps it in at the end, so a failed check leaves the schema as it was.
void AddIndexStep::Apply(Schema& schema) const {
  TableSpec copy = schema.Need(Table, u"add the index").Clone();
  Indexes::Check(copy, Columns);
  if (copy.IndexOf(Columns, Unique)) {
    throw Core::WendrilException(
        Table + u" has that index already: (" + JoinedColumns(Columns) + u").", u"Migration");
  }
  // The name is derived from the table, the columns and the uniqueness, so a script need not give
  // one.
  copy.Indexes.push_back(TableIndex{Dialect::IndexName(Table, Columns, Unique), Columns, Unique});
  schema.Replace(Table, std::move(copy));
}

// The index is looked up in the schema after the step, because before it the index doesn't exist
// yet. It carries the name that Apply gave it.
Statements AddIndexStep::Sql(const Ddl& ddl, const Schema&, const Schema& after,
                             const QueryFunction*) const {
  const TableSpec& table = after.Need(Table, u"add the index");
  const TableIndex* index = table.IndexOf(Columns, Unique);
  if (!index)
    throw Core::WendrilException(DropIndexStep::NoIndex(Table, Columns, Unique), u"Migration");
  return ddl.AddIndex(table, *index);
}

// The table, columns and uniqueness are enough to name the index again, so undoing needs nothing
// from the schema.
std::optional<std::vector<StepPtr>> AddIndexStep::Reverse(const Schema&) const {
  return std::vector<StepPtr>{std::make_shared<DropIndexStep>(Table, Columns, Unique)};
}

std::u16string DropIndexStep::NoIndex(std::u16string_view table,
                                      const std::vector<std::u16string>& columns, bool unique) {
  return std::u16string(table) + (unique ? u" has no unique index on (" : u" has no index on (") +
         JoinedColumns(columns) + u") to drop.";
}

std::u16string DropIndexStep::Describe() const {
  return (Unique ? u"drop unique index on " : u"drop index on ") + Table + u" (" +
         JoinedColumns(Columns) + u")";
}

// As with adding, the change is made on a clone, and a missing index throws before the schema is
// touched.
void DropIndexStep::Apply(Schema& schema) const {
  TableSpec copy = schema.Need(Table, u"drop the index").Clone();
  const TableIndex* index = copy.IndexOf(Columns, Unique);
  if (!index) throw Core::WendrilException(NoIndex(Table, Columns, Unique), u"Migration");
  // IndexOf gives a pointer into the vector, and its distance from the start is the position to
  // erase: a pointer to the third index gives 2. This holds as long as Indexes isn't changed
  // between the lookup and here.
  copy.Indexes.erase(copy.Indexes.begin() + (index - copy.Indexes.data()));
  schema.Replace(Table, std::move(copy));
}

// Reads the schema before the step, the last one that still has the index and its stored name.
Statements DropIndexStep::Sql(const Ddl& ddl, const Schema& before, const Schema&,
                              const QueryFunction*) const {
  const TableSpec& table = before.Need(Table, u"drop the index");
  const TableIndex* index = table.IndexOf(Columns, Unique);
  if (!index) throw Core::WendrilException(NoIndex(Table, Columns, Unique), u"Migration");
  return ddl.DropIndex(table, *index);
}

// The step keeps the uniqueness as well as the columns, so the index comes back of the same sort.
std::optional<std::vector<StepPtr>> DropIndexStep::Reverse(const Schema&) const {
  return std::vector<StepPtr>{std::make_shared<AddIndexStep>(Table, Columns, Unique)};
}

}  // namespace Wendril::Data
