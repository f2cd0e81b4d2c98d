// The steps that add, drop, rename and change one column of a table.
#include <algorithm>

#include "Wendril.Data/Migrations/References.h"
#include "Wendril.Data/Migrations/Step.h"

namespace Wendril::Data {
namespace {

Core::WendrilException Failure(std::u16string message) {
  return Core::WendrilException(std::move(message), u"Migration");
}

bool Contains(const std::vector<std::u16string>& names, std::u16string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Gives the column count when the name is absent, which isn't a valid index, so callers check that
// the column exists before they use the result.
std::size_t PositionOf(const TableSpec& table, std::u16string_view name) {
  for (std::size_t i = 0; i < table.Columns.size(); ++i) {
    if (table.Columns[i].Name == name) return i;
  }
  return table.Columns.size();
}

// The reference points into the given schema, so it is good only until that schema's table is
// replaced or its columns change.
const ColumnSpec& ColumnOf(const Schema& schema, std::u16string_view table,
                           std::u16string_view name, std::u16string_view action) {
  const TableSpec& spec = schema.Need(table, action);
  const ColumnSpec* column = spec.Column(name);
  if (!column) throw References::NoColumn(spec, name, action);
  return *column;
}

}  // namespace

std::u16string AddColumnStep::HasColumn(std::u16string_view table, std::u16string_view column) {
  return u"Can't add " + std::u16string(column) + u" to " + std::u16string(table) +
         u": it has that column already. Change it with ChangeField.";
}

std::u16string AddColumnStep::Describe() const {
  return u"add field " + Table + u"." + Column.Name;
}

void AddColumnStep::Apply(Schema& schema) const {
  // The work is done on a clone that goes back with Replace at the end, so a step refused by one
  // of the checks leaves the schema as it was.
  TableSpec copy = schema.Need(Table, u"add the column " + Column.Name).Clone();
  if (copy.Column(Column.Name)) throw Failure(HasColumn(Table, Column.Name));
  if (Column.Key || Column.Auto) {
    throw Failure(u"Can't add the key " + Column.Name + u" to " + Table +
                  u": a table's key is made with it.");
  }
  // The resolved column is what gets stored, so later steps and Sql see the result of Resolve and
  // not the step's own Column.
  copy.Columns.push_back(References::Resolve(schema, copy, Column));
  schema.Replace(Table, std::move(copy));
}

Statements AddColumnStep::Sql(const Ddl& ddl, const Schema& before, const Schema& after,
                              const QueryFunction*) const {
  const TableSpec& old_table = before.Need(Table, u"add the column " + Column.Name);
  const TableSpec& new_table = after.Need(Table, u"add the column " + Column.Name);
  // The column is read from the schema after the step, because that one holds the resolved form.
  return ddl.AddColumn(old_table, new_table,
                       ColumnOf(after, Table, Column.Name, u"add the column " + Column.Name));
}

std::optional<std::vector<StepPtr>> AddColumnStep::Reverse(const Schema&) const {
  return std::vector<StepPtr>{std::make_shared<DropColumnStep>(Table, Column.Name)};
}

std::u16string DropColumnStep::Describe() const { return u"drop field " + Table + u"." + Name; }

void DropColumnStep::Apply(Schema& schema) const {
  const std::u16string action = u"drop the column " + Name;
  TableSpec copy = schema.Need(Table, action).Clone();
  const ColumnSpec* column = copy.Column(Name);
  if (!column) throw References::NoColumn(copy, Name, action);
  // A key can be marked on the column itself or listed in the table's Key, so both are looked at.
  if (column->Key || (copy.Key && Contains(*copy.Key, Name))) {
    throw Failure(u"Can't drop " + Table + u"." + Name + u": it is the table's key.");
  }
  // The scan takes in the table itself, so a column that another column of the same table points
  // to is refused too.
  for (const TableSpec& other : schema.Tables) {
    for (const ColumnSpec& c : other.Columns) {
      if (c.References == Table && c.ReferencesColumn == Name) {
        throw Failure(u"Can't drop " + Table + u"." + Name + u": " + other.Name + u"." + c.Name +
                      u" points to it.");
      }
    }
  }
  // This ends the use of the column pointer taken above, as erasing shifts the elements it points
  // into; the checks that need it have to come first.
  copy.Columns.erase(copy.Columns.begin() + static_cast<std::ptrdiff_t>(PositionOf(copy, Name)));
  // An index goes as a whole when the column is part of it: dropping b removes an index on (a, b)
  // and doesn't narrow it to (a).
  std::erase_if(copy.Indexes,
                [&](const TableIndex& index) { return Contains(index.Columns, Name); });
  schema.Replace(Table, std::move(copy));
}

Statements DropColumnStep::Sql(const Ddl& ddl, const Schema& before, const Schema& after,
                               const QueryFunction*) const {
  const std::u16string action = u"drop the column " + Name;
  // The dropped column exists only in the schema before the step, so its description comes from
  // there.
  return ddl.DropColumn(before.Need(Table, action), after.Need(Table, action),
                        ColumnOf(before, Table, Name, action));
}

std::optional<std::vector<StepPtr>> DropColumnStep::Reverse(const Schema& before) const {
  const TableSpec& table = before.Need(Table, u"undo dropping " + Table + u"." + Name);
  const ColumnSpec* column = table.Column(Name);
  if (!column) throw References::NoColumn(table, Name, u"undo dropping " + Name);
  // The column is listed ahead of its indexes, since an index can't be made on a column that isn't
  // there yet. Both come from the schema before the drop, the only one that still has them.
  std::vector<StepPtr> undo{std::make_shared<AddColumnStep>(Table, *column)};
  for (const TableIndex& index : table.Indexes) {
    if (Contains(index.Columns, Name)) {
      undo.push_back(std::make_shared<AddIndexStep>(Table, index.Columns, index.Unique));
    }
  }
  return undo;
}

std::u16string RenameColumnStep::Describe() const {
  return u"rename field " + Table + u"." + From + u" to " + To;
}

void RenameColumnStep::Apply(Schema& schema) const {
  const std::u16string action = u"rename the column " + From;
  TableSpec copy = schema.Need(Table, action).Clone();
  if (!copy.Column(From)) throw References::NoColumn(copy, From, action);
  // Renaming a column to its own name is refused here as well, because the lookup finds the column
  // itself.
  if (copy.Column(To)) {
    throw Failure(u"Can't rename " + Table + u"." + From + u" to " + To +
                  u": there is a column called " + To + u" already.");
  }
  // PositionOf is sure to find the column after the check above. The reference points into copy,
  // so it mustn't be used once copy has been moved into the schema.
  ColumnSpec& column = copy.Columns[PositionOf(copy, From)];
  column = column.With(To, std::nullopt, std::nullopt);
  // Indexes and the key name their columns as text, so each mention has to follow the rename: an
  // index on (a, b) becomes (a, c) when b is renamed to c.
  for (TableIndex& index : copy.Indexes) {
    std::replace(index.Columns.begin(), index.Columns.end(), From, To);
  }
  if (copy.Key) std::replace(copy.Key->begin(), copy.Key->end(), From, To);
  schema.Replace(Table, std::move(copy));
  // This has to come after Replace. The loop also reaches the renamed table, and a reference it
  // holds to itself would be overwritten by the copy if it were retargeted earlier.
  for (TableSpec& other : schema.Tables) {
    for (ColumnSpec& c : other.Columns) {
      if (c.References == Table && c.ReferencesColumn == From) {
        c = RenameTableStep::Retarget(c, Table, To);
      }
    }
  }
}

Statements RenameColumnStep::Sql(const Ddl& ddl, const Schema& before, const Schema&,
                                 const QueryFunction*) const {
  // The two names say everything about the change, so the schema after the step isn't needed.
  return ddl.RenameColumn(before.Need(Table, u"rename the column " + From), From, To);
}

std::optional<std::vector<StepPtr>> RenameColumnStep::Reverse(const Schema&) const {
  return std::vector<StepPtr>{std::make_shared<RenameColumnStep>(Table, To, From)};
}

std::u16string ChangeColumnStep::Describe() const {
  return u"change field " + Table + u"." + Column.Name;
}

void ChangeColumnStep::Apply(Schema& schema) const {
  const std::u16string action = u"change the column " + Column.Name;
  TableSpec copy = schema.Need(Table, action).Clone();
  const ColumnSpec* old_column = copy.Column(Column.Name);
  if (!old_column) throw References::NoColumn(copy, Column.Name, action);
  // Compared with the column as it stands, so a key column can still be changed in other ways as
  // long as Key and Auto stay the same.
  if (old_column->Key != Column.Key || old_column->Auto != Column.Auto) {
    throw Failure(u"Can't change whether " + Table + u"." + Column.Name +
                  u" is the key. Make a new table instead.");
  }
  ColumnSpec resolved = References::Resolve(schema, copy, Column);
  // The constraint is dropped and made again under the same name.
  if (resolved.References && old_column->ForeignKeyName) {
    // Only the name is carried over. A column that had no named foreign key before keeps what
    // Resolve gave it.
    resolved = resolved.With(std::nullopt, *old_column->ForeignKeyName, std::nullopt);
  }
  copy.Columns[PositionOf(copy, Column.Name)] = std::move(resolved);
  schema.Replace(Table, std::move(copy));
}

Statements ChangeColumnStep::Sql(const Ddl& ddl, const Schema& before, const Schema& after,
                                 const QueryFunction* query) const {
  const std::u16string action = u"change the column " + Column.Name;
  // Both forms of the column go to the DDL writer so that it can work out the difference. Unlike
  // the add, drop and rename steps, this one also passes on the query function.
  return ddl.ChangeColumn(before.Need(Table, action), after.Need(Table, action),
                          ColumnOf(before, Table, Column.Name, action),
                          ColumnOf(after, Table, Column.Name, action), query);
}

std::optional<std::vector<StepPtr>> ChangeColumnStep::Reverse(const Schema& before) const {
  const TableSpec& table = before.Need(Table, u"undo changing " + Table + u"." + Column.Name);
  const ColumnSpec* column = table.Column(Column.Name);
  if (!column) throw References::NoColumn(table, Column.Name, u"undo the change");
  // The undo is another change step, holding the complete old column, so it restores the whole
  // definition and not just the parts that differ.
  return std::vector<StepPtr>{std::make_shared<ChangeColumnStep>(Table, *column)};
}

}  // namespace Wendril::Data
