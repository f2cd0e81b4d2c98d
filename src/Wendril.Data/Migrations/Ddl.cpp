/*
 * Builds SQL for table and index changes in the wording the database kinds share, one Statements
 * list per change. For picks the writer, which can override the virtual methods where its database
 * differs. Creating a table takes the most parts: Prepare's statements go first, then the
 * dialect's CREATE TABLE around the text from Lines. Names added to the SQL here go through Q for
 * quoting.
 */
#include "Wendril.Data/Migrations/Ddl.h"

#include "Wendril.Data/Dialect.h"

namespace Wendril::Data {

// SQLite is the fallback for a dialect that is neither Postgres nor MySQL. The writer keeps only a
// reference to the dialect, so the dialect must outlive it.
std::unique_ptr<Ddl> Ddl::For(const Dialect& dialect) {
  if (dialect.IsPostgres()) return MakePostgresDdl(dialect);
  if (dialect.IsMySql()) return MakeMySqlDdl(dialect);
  return MakeSqliteDdl(dialect);
}

std::u16string Ddl::Q(std::u16string_view name) const { return dialect_.Quote(name); }

Statements Ddl::CreateTable(const TableSpec& table) const {
  Statements statements = Prepare(table.Columns);
  statements.Then(dialect_.CreateTable(table.Name, Lines(table), table.Indexes, false));
  return statements;
}

// A hook for statements that have to run before CREATE TABLE; the base needs none.
Statements Ddl::Prepare(const std::vector<ColumnSpec>&) const { return {}; }

Statements Ddl::DropTable(const TableSpec& table) const {
  return Statements().Add(u"DROP TABLE " + Q(table.Name));
}

Statements Ddl::RenameTable(std::u16string_view from, std::u16string_view to) const {
  return Statements().Add(u"ALTER TABLE " + Q(from) + u" RENAME TO " + Q(to));
}

Statements Ddl::RenameColumn(const TableSpec& table, std::u16string_view from,
                             std::u16string_view to) const {
  return Statements().Add(u"ALTER TABLE " + Q(table.Name) + u" RENAME COLUMN " + Q(from) + u" TO " +
                          Q(to));
}

Statements Ddl::AddIndex(const TableSpec& table, const TableIndex& index) const {
  std::u16string sql = index.Unique ? u"CREATE UNIQUE INDEX " : u"CREATE INDEX ";
  sql += Q(index.Name) + u" ON " + Q(table.Name) + u" (";
  for (std::size_t i = 0; i < index.Columns.size(); ++i) {
    if (i) sql += u", ";
    sql += Q(index.Columns[i]);
  }
  return Statements().Add(sql + u")");
}

// The table goes unused because the statement names only the index. MySQL's DROP INDEX also wants
// ON and the table, so this form doesn't fit there.
Statements Ddl::DropIndex(const TableSpec&, const TableIndex& index) const {
  return Statements().Add(u"DROP INDEX " + Q(index.Name));
}

std::vector<std::u16string> Ddl::Lines(const TableSpec& table) const {
  std::vector<std::u16string> lines;
  for (const ColumnSpec& column : table.Columns) lines.push_back(Definition(table, column));
  if (table.Key) {
    std::u16string key = u"PRIMARY KEY (";
    for (std::size_t i = 0; i < table.Key->size(); ++i) {
      if (i) key += u", ";
      key += Q((*table.Key)[i]);
    }
    lines.push_back(key + u")");
  }
  // Foreign keys wait for a second pass because SQLite takes table constraints only after the last
  // column definition.
  for (const ColumnSpec& column : table.Columns) {
    if (column.References) lines.push_back(ForeignKeyClause(column));
  }
  return lines;
}

std::u16string Ddl::Definition(const TableSpec& table, const ColumnSpec& column) const {
  return dialect_.ColumnDefinition(column.ToColumn(), table.Indexed(column.Name));
}

std::u16string Ddl::ForeignKeyClause(const ColumnSpec& column) const {
  std::u16string rule;
  // Upper-cases ASCII letters and passes other characters through: "set null" becomes SET NULL,
  // and a column with no rule gets RESTRICT.
  for (char16_t c : column.OnDelete.value_or(u"restrict")) {
    rule += c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
  }
  return u"CONSTRAINT " + Q(column.ForeignKeyName.value_or(u"")) + u" FOREIGN KEY (" +
         Q(column.Name) + u") REFERENCES " + Q(column.References.value_or(u"")) + u" (" +
         Q(column.ReferencesColumn.value_or(u"")) + u") ON DELETE " + rule;
}

}  // namespace Wendril::Data
