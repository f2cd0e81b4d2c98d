// One change to the tables of a migration: make a table, add a column, drop an index, run raw
// SQL or a block of script code. A step is checked against the replayed schema before any SQL
// exists, gives the SQL for a database, and says which steps undo it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Data/Migrations/Ddl.h"
#include "Wendril.Data/Migrations/MigrationWriter.h"
#include "Wendril.Data/Migrations/Schema.h"

namespace Wendril::Core {
class Interpreter;
}

namespace Wendril::Data {

class Step;
using StepPtr = std::shared_ptr<const Step>;

// A step is const and shared through StepPtr, so what it learns from a schema goes into that
// schema or into its result, not into the step. Apply changes the schema in place, while Sql wants
// it both before and after, so a caller that needs both takes a Clone before calling Apply.
class Step {
 public:
  virtual ~Step() = default;
  // A short phrase for people to read, such as "create table posts".
  virtual std::u16string Describe() const = 0;
  // Checks the step against the tables the earlier steps made and changes the schema; the
  // schema is unchanged when it fails.
  virtual void Apply(Schema& schema) const = 0;
  // `before` is the schema without this step and `after` the one with it. Swapping them breaks the
  // lookups: a dropped table is found only in `before`, a created one only in `after`.
  virtual Statements Sql(const Ddl& ddl, const Schema& before, const Schema& after,
                         const QueryFunction* query) const = 0;
  // The steps that undo this one, or none when nothing says how.
  virtual std::optional<std::vector<StepPtr>> Reverse(const Schema& before) const = 0;
  // Writes the step back as migration-file lines.
  virtual MigrationWriter& Write(MigrationWriter& writer) const = 0;
};

// Makes a table with its columns, indexes and key in one step; undoing it is a DropTableStep of
// the same name.
struct CreateTableStep final : Step {
  // The table as it was given. Apply completes a copy, so references and index names missing here
  // stay missing, and Sql reads the completed table from the schema instead.
  TableSpec Table;
  explicit CreateTableStep(TableSpec table) : Table(std::move(table)) {}
  std::u16string Describe() const override;
  void Apply(Schema& schema) const override;
  Statements Sql(const Ddl&, const Schema&, const Schema&, const QueryFunction*) const override;
  std::optional<std::vector<StepPtr>> Reverse(const Schema&) const override;
  MigrationWriter& Write(MigrationWriter& writer) const override;
};

// Holds just the name, so its undo has to take the table's columns and indexes from the schema
// before the drop. That brings back the structure, not the rows.
struct DropTableStep final : Step {
  std::u16string Name;
  explicit DropTableStep(std::u16string name) : Name(std::move(name)) {}
  std::u16string Describe() const override;
  void Apply(Schema& schema) const override;
  Statements Sql(const Ddl&, const Schema&, const Schema&, const QueryFunction*) const override;
  std::optional<std::vector<StepPtr>> Reverse(const Schema&) const override;
  MigrationWriter& Write(MigrationWriter& writer) const override;
};

// Foreign keys that point to the old name follow to the new one, those of the table itself
// included. The undo needs nothing from the schema: it is the same step with From and To swapped.
struct RenameTableStep final : Step {
  std::u16string From, To;
  RenameTableStep(std::u16string from, std::u16string to)
      : From(std::move(from)), To(std::move(to)) {}
  std::u16string Describe() const override;
  void Apply(Schema& schema) const override;
  Statements Sql(const Ddl&, const Schema&, const Schema&, const QueryFunction*) const override;
  std::optional<std::vector<StepPtr>> Reverse(const Schema&) const override;
  MigrationWriter& Write(MigrationWriter& writer) const override;
  // The column pointed at another table and column; its constraint name stays.
  static ColumnSpec Retarget(const ColumnSpec& column, std::u16string_view table,
                             std::u16string_view target_column);
};

// Carries the new column's whole spec, which Write puts after the table's name on a single line.
struct AddColumnStep final : Step {
  std::u16string Table;
  ColumnSpec Column;
  AddColumnStep(std::u16string table, ColumnSpec column)
      : Table(std::move(table)), Column(std::move(column)) {}
  std::u16string Describe() const override;
  void Apply(Schema& schema) const override;
  Statements Sql(const Ddl&, const Schema&, const Schema&, const QueryFunction*) const override;
  std::optional<std::vector<StepPtr>> Reverse(const Schema&) const override;
  MigrationWriter& Write(MigrationWriter& writer) const override;
  static std::u16string HasColumn(std::u16string_view table, std::u16string_view column);
};

// Keeps no copy of the column's spec, so only the schema before the step can tell what the column
// was.
struct DropColumnStep final : Step {
  std::u16string Table, Name;
  DropColumnStep(std::u16string table, std::u16string name)
      : Table(std::move(table)), Name(std::move(name)) {}
  std::u16string Describe() const override;
  void Apply(Schema& schema) const override;
  Statements Sql(const Ddl&, const Schema&, const Schema&, const QueryFunction*) const override;
  std::optional<std::vector<StepPtr>> Reverse(const Schema&) const override;
  MigrationWriter& Write(MigrationWriter& writer) const override;
};

// Changes a name and nothing else about the column; a new type or default is a ChangeColumnStep.
struct RenameColumnStep final : Step {
  std::u16string Table, From, To;
  RenameColumnStep(std::u16string table, std::u16string from, std::u16string to)
      : Table(std::move(table)), From(std::move(from)), To(std::move(to)) {}
  std::u16string Describe() const override;
  void Apply(Schema& schema) const override;
  Statements Sql(const Ddl&, const Schema&, const Schema&, const QueryFunction*) const override;
  std::optional<std::vector<StepPtr>> Reverse(const Schema&) const override;
  MigrationWriter& Write(MigrationWriter& writer) const override;
};

// Column.Name says which column is meant, and there is no second name, so a change can't rename at
// the same time. The old spec isn't held here either; it has to be read from the schema before the
// step.
struct ChangeColumnStep final : Step {
  std::u16string Table;
  ColumnSpec Column;
  ChangeColumnStep(std::u16string table, ColumnSpec column)
      : Table(std::move(table)), Column(std::move(column)) {}
  std::u16string Describe() const override;
  void Apply(Schema& schema) const override;
  Statements Sql(const Ddl&, const Schema&, const Schema&, const QueryFunction*) const override;
  std::optional<std::vector<StepPtr>> Reverse(const Schema&) const override;
  MigrationWriter& Write(MigrationWriter& writer) const override;
};

// An index is described by its table, its columns and whether it is unique, with no name of its
// own. Column order counts: an index on (a, b) is a different one from (b, a).
struct AddIndexStep final : Step {
  std::u16string Table;
  std::vector<std::u16string> Columns;
  bool Unique = false;
  AddIndexStep(std::u16string table, std::vector<std::u16string> columns, bool unique)
      : Table(std::move(table)), Columns(std::move(columns)), Unique(unique) {}
  std::u16string Describe() const override;
  void Apply(Schema& schema) const override;
  Statements Sql(const Ddl&, const Schema&, const Schema&, const QueryFunction*) const override;
  std::optional<std::vector<StepPtr>> Reverse(const Schema&) const override;
  MigrationWriter& Write(MigrationWriter& writer) const override;
};

// Says which index to drop by the same three parts that AddIndexStep holds, so the flag matters: a
// unique and a plain index on the same columns are two different indexes.
struct DropIndexStep final : Step {
  std::u16string Table;
  std::vector<std::u16string> Columns;
  bool Unique = false;
  DropIndexStep(std::u16string table, std::vector<std::u16string> columns, bool unique)
      : Table(std::move(table)), Columns(std::move(columns)), Unique(unique) {}
  std::u16string Describe() const override;
  void Apply(Schema& schema) const override;
  Statements Sql(const Ddl&, const Schema&, const Schema&, const QueryFunction*) const override;
  std::optional<std::vector<StepPtr>> Reverse(const Schema&) const override;
  MigrationWriter& Write(MigrationWriter& writer) const override;
  static std::u16string NoIndex(std::u16string_view table,
                                const std::vector<std::u16string>& columns, bool unique);
};

// Passes SQL text through as written, without reading what it does to the tables.
struct SqlStep final : Step {
  std::u16string Up;
  // Absent when no undo was given, and then Write leaves the argument out. An empty text still
  // counts as given.
  std::optional<std::u16string> Down;
  SqlStep(std::u16string up, std::optional<std::u16string> down)
      : Up(std::move(up)), Down(std::move(down)) {}
  std::u16string Describe() const override;
  // The replayed schema doesn't learn of what the SQL does: if it makes a table called logs, a
  // later step that asks Schema::Need for logs fails.
  void Apply(Schema&) const override {}
  Statements Sql(const Ddl&, const Schema&, const Schema&, const QueryFunction*) const override;
  std::optional<std::vector<StepPtr>> Reverse(const Schema&) const override;
  MigrationWriter& Write(MigrationWriter& writer) const override;
};

// A block of script code in the place of SQL. Apply leaves the schema alone and Sql gives no
// statements, so going through those two does none of the block's work; running it is a separate
// call to Execute.
struct RunStep final : Step {
  // Runs the block's statements; absent for a block written by db diff.
  std::function<void()> Body;
  // Not owned: the interpreter has to outlive the step if it is used. Null until someone sets it.
  Core::Interpreter* Interpreter = nullptr;
  // The block's text, which is what Write puts out; Body can be called but not turned back into
  // lines.
  std::vector<std::u16string> Lines;
  // Shared, like other steps, and null unless one is set.
  StepPtr Undo;
  std::optional<std::u16string> Table;
  std::int32_t Line = 0;
  std::u16string Describe() const override;
  void Apply(Schema&) const override {}
  Statements Sql(const Ddl&, const Schema&, const Schema&, const QueryFunction*) const override {
    return {};
  }
  std::optional<std::vector<StepPtr>> Reverse(const Schema&) const override;
  MigrationWriter& Write(MigrationWriter& writer) const override;
  void Execute() const;
};

// The column names of a list, joined by ", " as the messages show them.
std::u16string JoinedColumns(const std::vector<std::u16string>& columns);

}  // namespace Wendril::Data
