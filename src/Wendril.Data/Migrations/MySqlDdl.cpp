// MySQL and MariaDB change columns in place with MODIFY COLUMN, and commit each change to a
// table as it is made, so a migration can't run in one transaction.
#include "Wendril.Data/Dialect.h"
#include "Wendril.Data/Migrations/CatalogRows.h"
#include "Wendril.Data/Migrations/Ddl.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Data {
namespace {

// Builds the MySQL and MariaDB statements for one change to a table, column or index, in the order
// they have to run. The methods add text to a Statements list and send nothing themselves; the one
// lookup, of check constraints, is put off with Later in ChangeColumn. Because each change is
// committed as it is made, a failure halfway leaves the earlier statements in effect. A foreign
// key comes off before its column is changed or dropped, and goes on once the column has its final
// form.
class MySqlDdl final : public Ddl {
 public:
  using Ddl::Ddl;

  bool Transactional() const override { return false; }

  Statements RenameTable(std::u16string_view from, std::u16string_view to) const override {
    return Statements().Add(u"RENAME TABLE " + Q(from) + u" TO " + Q(to));
  }

  // The foreign key is a second statement because it names a column that must exist by then. If it
  // fails, the new column stays.
  Statements AddColumn(const TableSpec&, const TableSpec& after,
                       const ColumnSpec& column) const override {
    Statements statements;
    statements.Add(u"ALTER TABLE " + Q(after.Name) + u" ADD COLUMN " + Definition(after, column));
    if (column.References) {
      statements.Add(u"ALTER TABLE " + Q(after.Name) + u" ADD " + ForeignKeyClause(column));
    }
    return statements;
  }

  Statements DropColumn(const TableSpec& before, const TableSpec&,
                        const ColumnSpec& column) const override {
    Statements statements;
    // MySQL refuses to drop a column, or an index a foreign key relies on, while that key exists,
    // so the key goes first.
    if (column.References) {
      statements.Add(u"ALTER TABLE " + Q(before.Name) + u" DROP FOREIGN KEY " +
                     Q(column.ForeignKeyName.value_or(u"")));
    }
    // An index holding the column is dropped whole. MySQL would otherwise just take the column out
    // of it, and a unique index on (a, b) would become unique on a alone, which existing rows may
    // break.
    for (const TableIndex& index : before.Indexes) {
      for (const std::u16string& name : index.Columns) {
        if (name == column.Name) {
          statements.Then(DropIndex(before, index));
          break;
        }
      }
    }
    statements.Add(u"ALTER TABLE " + Q(before.Name) + u" DROP COLUMN " + Q(column.Name));
    return statements;
  }

  Statements AddIndex(const TableSpec& table, const TableIndex& index) const override {
    std::u16string sql = index.Unique ? u"CREATE UNIQUE INDEX " : u"CREATE INDEX ";
    sql += Q(index.Name) + u" ON " + Q(table.Name) + u" (";
    for (std::size_t i = 0; i < index.Columns.size(); ++i) {
      if (i) sql += u", ";
      sql += Q(index.Columns[i]);
      // A long text column can only be indexed by its first characters.
      const ColumnSpec* column = table.Column(index.Columns[i]);
      // Passing false asks for the type the column has without an index. With a VARCHAR title and
      // a LONGTEXT body, body is listed with (255) and title without. A name the table doesn't
      // know gets no length.
      if (column && Kind().ColumnType(column->ToColumn(), false) == u"LONGTEXT") sql += u"(255)";
    }
    return Statements().Add(sql + u")");
  }

  Statements DropIndex(const TableSpec& table, const TableIndex& index) const override {
    return Statements().Add(u"DROP INDEX " + Q(index.Name) + u" ON " + Q(table.Name));
  }

  Statements ChangeColumn(const TableSpec&, const TableSpec& after, const ColumnSpec& old_column,
                          const ColumnSpec& new_column, const QueryFunction* query) const override {
    const std::u16string table = Q(after.Name);
    Statements statements;
    if (old_column.References) {
      statements.Add(u"ALTER TABLE " + table + u" DROP FOREIGN KEY " +
                     Q(old_column.ForeignKeyName.value_or(u"")));
    }
    if (old_column.Values && !old_column.Values->empty()) {
      // The constraint names have to come from the server, so without a query function a SQL
      // comment takes the place of the drops.
      if (!query) {
        statements.Add(u"-- drops the check constraints on " + after.Name + u"." + new_column.Name +
                       u" (MySQL)");
      } else {
        // The lookup may run after this method has returned, so it holds copies of the query
        // function and the names. The dialect is held by pointer and must outlive the statements.
        QueryFunction run = *query;
        const std::u16string table_name = after.Name;
        const std::u16string quoted_column = Q(new_column.Name);
        const Dialect* dialect = &Kind();
        statements.Later([dialect, run, table, table_name, quoted_column] {
          Statements drops;
          const auto version = CatalogRows::Texts(run(u"SELECT VERSION() AS v", {}), u"v");
          // MariaDB's MODIFY COLUMN replaces the column's own check.
          if (!version.empty() &&
              Syntax::TextCase::ToLowerAscii(version[0]).find(u"mariadb") != std::u16string::npos) {
            return drops;
          }
          const Core::Value rows = run(
              u"SELECT tc.CONSTRAINT_NAME AS name, cc.CHECK_CLAUSE AS clause FROM "
              u"information_schema.TABLE_CONSTRAINTS tc JOIN information_schema.CHECK_CONSTRAINTS "
              u"cc ON cc.CONSTRAINT_SCHEMA = tc.CONSTRAINT_SCHEMA AND cc.CONSTRAINT_NAME = "
              u"tc.CONSTRAINT_NAME WHERE tc.TABLE_SCHEMA = DATABASE() AND tc.TABLE_NAME = @p1 AND "
              u"tc.CONSTRAINT_TYPE = 'CHECK'",
              {Core::Value::Text(table_name)});
          const auto names = CatalogRows::Texts(rows, u"name");
          const auto clauses = CatalogRows::Texts(rows, u"clause");
          for (std::size_t i = 0; i < names.size(); ++i) {
            // The query returns the checks of the whole table, so the clause text decides which
            // concern this column. Searching for the quoted name keeps a change to status from
            // matching a check on status_old. Names and clauses come from the same rows, so one
            // index fits both.
            if (clauses[i].find(quoted_column) != std::u16string::npos) {
              drops.Add(u"ALTER TABLE " + table + u" DROP CHECK " + dialect->Quote(names[i]));
            }
          }
          return drops;
        });
      }
    }
    // MODIFY COLUMN replaces the whole definition: a NOT NULL or default missing from it would be
    // lost, even when just the type changes.
    statements.Add(u"ALTER TABLE " + table + u" MODIFY COLUMN " + Definition(after, new_column));
    if (new_column.References) {
      statements.Add(u"ALTER TABLE " + table + u" ADD " + ForeignKeyClause(new_column));
    }
    return statements;
  }
};

}  // namespace

std::unique_ptr<Ddl> MakeMySqlDdl(const Dialect& dialect) {
  return std::make_unique<MySqlDdl>(dialect);
}

}  // namespace Wendril::Data
