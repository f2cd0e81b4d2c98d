// The steps that make, drop and rename whole tables.
#include <algorithm>
#include <set>

#include "Wendril.Data/Migrations/References.h"
#include "Wendril.Data/Migrations/Step.h"

namespace Wendril::Data {
namespace {

// Gives these errors the same "Migration" label that Schema's own errors carry.
Core::WendrilException Failure(std::u16string message) {
  return Core::WendrilException(std::move(message), u"Migration");
}

}  // namespace

std::u16string CreateTableStep::Describe() const { return u"create table " + Table.Name; }

// Checks and completes a copy, and adds it to the schema as the last act, so a failure on the way
// leaves the schema untouched.
void CreateTableStep::Apply(Schema& schema) const {
  TableSpec copy = Table.Clone();
  if (copy.Columns.empty()) {
    throw Failure(u"The table " + copy.Name + u" needs at least one Field.");
  }
  std::set<std::u16string> seen;
  for (ColumnSpec& column : copy.Columns) {
    if (!seen.insert(column.Name).second) {
      throw Failure(u"The table " + copy.Name + u" has two columns called " + column.Name + u".");
    }
    // The copy is passed along so a column can point into its own table. It already lists the
    // columns still to come, but those aren't resolved yet.
    column = References::Resolve(schema, copy, column);
  }
  // Counts flagged columns and adds one for a composite key: one flagged column plus Key(columns:
  // [a, b]) makes 2 and fails. A table without a key passes.
  const auto keys = std::count_if(copy.Columns.begin(), copy.Columns.end(),
                                  [](const ColumnSpec& c) { return c.Key; }) +
                    (copy.Key ? 1 : 0);
  if (keys > 1) {
    throw Failure(u"The table " + copy.Name +
                  u" has more than one key. A key of two columns is Key(columns: [a, b]).");
  }
  if (copy.Key) {
    for (const std::u16string& name : *copy.Key) {
      if (!copy.Column(name)) {
        throw Failure(u"The key of " + copy.Name + u" names " + name +
                      u", which isn't one of its columns.");
      }
    }
  }
  for (TableIndex& index : copy.Indexes) {
    Indexes::Check(copy, index.Columns);
    // Filled in only when empty, so a table brought back by undoing a drop keeps the index names
    // it had.
    if (index.Name.empty()) index.Name = Dialect::IndexName(copy.Name, index.Columns, index.Unique);
  }
  // This is also where a name that is already taken fails.
  schema.Add(std::move(copy));
}

Statements CreateTableStep::Sql(const Ddl& ddl, const Schema&, const Schema& after,
                                const QueryFunction*) const {
  // Reads the table back from the schema because the step's own Table lacks what Apply completed.
  return ddl.CreateTable(after.Need(Table.Name, u"create the table " + Table.Name));
}

std::optional<std::vector<StepPtr>> CreateTableStep::Reverse(const Schema&) const {
  return std::vector<StepPtr>{std::make_shared<DropTableStep>(Table.Name)};
}

std::u16string DropTableStep::Describe() const { return u"drop table " + Name; }

void DropTableStep::Apply(Schema& schema) const {
  // Called for its error alone, so a missing table is reported before the search for columns that
  // point to it.
  schema.Need(Name, u"drop the table " + Name);
  for (const TableSpec& other : schema.Tables) {
    // A table that points to itself can still be dropped.
    if (other.Name == Name) continue;
    for (const ColumnSpec& column : other.Columns) {
      // A column without a reference holds an empty optional, which doesn't equal a name.
      if (column.References == Name) {
        throw Failure(u"Can't drop the table " + Name + u": " + other.Name + u"." + column.Name +
                      u" points to it. Drop that column or table first.");
      }
    }
  }
  schema.Remove(Name);
}

Statements DropTableStep::Sql(const Ddl& ddl, const Schema& before, const Schema&,
                              const QueryFunction*) const {
  // The table is gone from the later schema, so its definition comes from the earlier one.
  return ddl.DropTable(before.Need(Name, u"drop the table " + Name));
}

std::optional<std::vector<StepPtr>> DropTableStep::Reverse(const Schema& before) const {
  // Has to be the schema from before the drop; with the later one this lookup throws.
  const TableSpec& table = before.Need(Name, u"undo dropping " + Name);
  return std::vector<StepPtr>{std::make_shared<CreateTableStep>(table.Clone())};
}

std::u16string RenameTableStep::Describe() const { return u"rename table " + From + u" to " + To; }

void RenameTableStep::Apply(Schema& schema) const {
  const TableSpec& table = schema.Need(From, u"rename the table " + From);
  // Also refuses a rename to the same name, since that table is found here.
  if (schema.Table(To)) {
    throw Failure(u"Can't rename " + From + u" to " + To + u": there is a table called " + To +
                  u" already.");
  }
  // The copy is complete before Replace overwrites the original that `table` refers to. The table
  // keeps its place in the list.
  schema.Replace(From, table.Clone(To));
  // Runs after the replacement and covers the renamed table as well, so its references to itself
  // are updated. Renaming users to people turns a posts column that points to users into one that
  // points to people, with the same target column.
  for (TableSpec& other : schema.Tables) {
    for (ColumnSpec& column : other.Columns) {
      if (column.References == From) {
        column = Retarget(column, To, column.ReferencesColumn.value_or(u""));
      }
    }
  }
}

Statements RenameTableStep::Sql(const Ddl& ddl, const Schema&, const Schema&,
                                const QueryFunction*) const {
  return ddl.RenameTable(From, To);
}

std::optional<std::vector<StepPtr>> RenameTableStep::Reverse(const Schema&) const {
  return std::vector<StepPtr>{std::make_shared<RenameTableStep>(To, From)};
}

// Changes a copy, so the caller decides where it goes; the on-delete rule and the rest of the spec
// carry over.
ColumnSpec RenameTableStep::Retarget(const ColumnSpec& column, std::u16string_view table,
                                     std::u16string_view target_column) {
  ColumnSpec copy = column;
  copy.References = std::u16string(table);
  copy.ReferencesColumn = std::u16string(target_column);
  return copy;
}

}  // namespace Wendril::Data
