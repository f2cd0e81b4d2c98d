// The DDL writer: one validated migration step as the SQL statements that make the change on
// one kind of database. The base writes what the three databases share; adding, dropping and
// changing a column belong to each database's writer. Nothing here validates.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Data/Migrations/Statements.h"
#include "Wendril.Data/Migrations/TableSpec.h"

namespace Wendril::Data {

// Runs one query (parameters @p1, @p2, ...) on the migration's connection: a list of maps.
using QueryFunction =
    std::function<Core::Value(const std::u16string& sql, const std::vector<Core::Value>& values)>;

class Ddl {
 public:
  explicit Ddl(const Dialect& dialect) : dialect_(dialect) {}
  virtual ~Ddl() = default;

  static std::unique_ptr<Ddl> For(const Dialect& dialect);
  const Dialect& Kind() const { return dialect_; }

  virtual bool Transactional() const { return true; }
  virtual Statements CreateTable(const TableSpec& table) const;
  virtual Statements Prepare(const std::vector<ColumnSpec>& columns) const;
  virtual Statements DropTable(const TableSpec& table) const;
  virtual Statements RenameTable(std::u16string_view from, std::u16string_view to) const;
  virtual Statements AddColumn(const TableSpec& before, const TableSpec& after,
                               const ColumnSpec& column) const = 0;
  virtual Statements DropColumn(const TableSpec& before, const TableSpec& after,
                                const ColumnSpec& column) const = 0;
  virtual Statements RenameColumn(const TableSpec& table, std::u16string_view from,
                                  std::u16string_view to) const;
  virtual Statements ChangeColumn(const TableSpec& before, const TableSpec& after,
                                  const ColumnSpec& old_column, const ColumnSpec& new_column,
                                  const QueryFunction* query) const = 0;
  virtual Statements AddIndex(const TableSpec& table, const TableIndex& index) const;
  virtual Statements DropIndex(const TableSpec& table, const TableIndex& index) const;

  // The lines inside the table's CREATE TABLE: columns, composite key, foreign keys.
  std::vector<std::u16string> Lines(const TableSpec& table) const;
  std::u16string Definition(const TableSpec& table, const ColumnSpec& column) const;
  std::u16string ForeignKeyClause(const ColumnSpec& column) const;

 protected:
  std::u16string Q(std::u16string_view name) const;

 private:
  const Dialect& dialect_;
};

std::unique_ptr<Ddl> MakeSqliteDdl(const Dialect& dialect);
std::unique_ptr<Ddl> MakePostgresDdl(const Dialect& dialect);
std::unique_ptr<Ddl> MakeMySqlDdl(const Dialect& dialect);

}  // namespace Wendril::Data
