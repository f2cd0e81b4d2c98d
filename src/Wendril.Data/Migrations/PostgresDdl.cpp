// PostgreSQL changes columns in place; constraints that stand in the way of a change are
// dropped first and made again afterwards.
#include "Wendril.Data/Dialect.h"
#include "Wendril.Data/Dialects.h"
#include "Wendril.Data/Migrations/CatalogRows.h"
#include "Wendril.Data/Migrations/Ddl.h"

namespace Wendril::Data {
namespace {

// Builds the PostgreSQL statements for adding, changing and dropping columns and for dropping
// indexes. ChangeColumn compares the old and new column and alters type and nullability when they
// differ, but takes off and remakes foreign keys and value checks whenever they are present.
// Adding or retyping a column goes through Prepare first, so the collation for Email columns is
// there before a column uses it. The statements are meant to run in list order.
constexpr std::u16string_view kNoCase = PostgresDialect::kCollation;

// Makes a SQL string literal by doubling each single quote: it's becomes 'it''s'.
std::u16string Quoted(std::u16string_view word) {
  std::u16string out = u"'";
  for (char16_t c : word) {
    if (c == u'\'') out += u'\'';
    out += c;
  }
  return out + u"'";
}

class PostgresDdl final : public Ddl {
 public:
  using Ddl::Ddl;

  // One collation serves all Email columns, so the first one found settles it; without one the
  // list is empty. The statement is issued again for later Email columns, so it must cope with a
  // collation that already exists.
  Statements Prepare(const std::vector<ColumnSpec>& columns) const override {
    for (const ColumnSpec& column : columns) {
      if (column.Kind == ColumnKind::Email) {
        return Statements().Add(PostgresDialect::CollationStatement());
      }
    }
    return {};
  }

  Statements AddColumn(const TableSpec&, const TableSpec& after,
                       const ColumnSpec& column) const override {
    Statements statements = Prepare({column});
    statements.Add(u"ALTER TABLE " + Q(after.Name) + u" ADD COLUMN " + Definition(after, column));
    if (column.References) {
      statements.Add(u"ALTER TABLE " + Q(after.Name) + u" ADD " + ForeignKeyClause(column));
    }
    return statements;
  }

  // PostgreSQL drops the column's own indexes and foreign key along with it, so they need no
  // statements here. Without CASCADE, the drop fails while another table's foreign key points to
  // the column.
  Statements DropColumn(const TableSpec& before, const TableSpec&,
                        const ColumnSpec& column) const override {
    return Statements().Add(u"ALTER TABLE " + Q(before.Name) + u" DROP COLUMN " + Q(column.Name));
  }

  // PostgreSQL index names belong to the schema, not to a table, so the table isn't named.
  Statements DropIndex(const TableSpec&, const TableIndex& index) const override {
    return Statements().Add(u"DROP INDEX IF EXISTS " + Q(index.Name));
  }

  // The statements use the names in after and new_column, so a rename must already have happened.
  // If just Optional goes from true to false, with no reference, values or default, the result is
  // a single SET NOT NULL.
  Statements ChangeColumn(const TableSpec& before, const TableSpec& after,
                          const ColumnSpec& old_column, const ColumnSpec& new_column,
                          const QueryFunction* query) const override {
    const std::u16string table = Q(after.Name);
    const std::u16string column = Q(new_column.Name);
    const std::u16string alter = u"ALTER TABLE " + table + u" ALTER COLUMN " + column;
    Statements statements;
    if (old_column.References) {
      statements.Add(u"ALTER TABLE " + table + u" DROP CONSTRAINT IF EXISTS " +
                     Q(old_column.ForeignKeyName.value_or(u"")));
    }
    if (old_column.Values && !old_column.Values->empty()) {
      if (!query) {
        statements.Add(u"-- drops the check constraints on " + after.Name + u"." + new_column.Name);
      } else {
        // Asked only when the caller reaches it, after the foreign key above is gone.
        QueryFunction run = *query;
        const std::u16string name = new_column.Name;
        const Dialect* dialect = &Kind();
        statements.Later([dialect, run, table, name] {
          // to_regclass parses its text as an identifier, so it gets the quoted table name, while
          // attname holds the bare column name. A check over several columns is found too if this
          // is one of them.
          const Core::Value rows = run(
              u"SELECT c.conname AS name FROM pg_constraint c JOIN pg_attribute a ON a.attrelid "
              u"= c.conrelid AND a.attnum = ANY (c.conkey) WHERE c.contype = 'c' AND c.conrelid "
              u"= to_regclass(@p1) AND a.attname = @p2",
              {Core::Value::Text(table), Core::Value::Text(name)});
          Statements drops;
          for (const std::u16string& check : CatalogRows::Texts(rows, u"name")) {
            drops.Add(u"ALTER TABLE " + table + u" DROP CONSTRAINT " + dialect->Quote(check));
          }
          return drops;
        });
      }
    }
    const std::u16string new_type =
        Kind().ColumnType(new_column.ToColumn(), after.Indexed(new_column.Name));
    const std::u16string old_type =
        Kind().ColumnType(old_column.ToColumn(), before.Indexed(old_column.Name));
    // Email differs by its collation, so a change to or from it needs the TYPE statement even when
    // both types read the same.
    const bool email_changed =
        (old_column.Kind == ColumnKind::Email) != (new_column.Kind == ColumnKind::Email);
    if (new_type != old_type || email_changed) {
      statements.Then(Prepare({new_column}));
      // PostgreSQL must convert an existing default along with the type and fails if it can't, so
      // the default goes first and is set again below.
      statements.Add(alter + u" DROP DEFAULT");
      std::u16string type = alter + u" TYPE " + new_type;
      if (new_type == u"TEXT") {
        type += new_column.Kind == ColumnKind::Email ? u" COLLATE " + Q(kNoCase)
                                                     : std::u16string(u" COLLATE \"default\"");
      }
      // The explicit cast allows changes PostgreSQL won't make by itself, such as text to integer:
      // '42' converts, but 'abc' makes the statement fail.
      statements.Add(type + u" USING " + column + u"::" + new_type);
    }
    if (old_column.Optional != new_column.Optional) {
      statements.Add(alter + (new_column.Optional ? u" DROP NOT NULL" : u" SET NOT NULL"));
    }
    // Set even when unchanged, since the type change may have dropped it.
    if (new_column.Default) {
      statements.Add(alter + u" SET DEFAULT " + Kind().DefaultValue(new_column.ToColumn()));
    } else if (old_column.Default) {
      statements.Add(alter + u" DROP DEFAULT");
    }
    // Values new and paid on orders.status give orders_status_check with IN ('new', 'paid').
    // Existing rows are tested as it is added, so a row with another word makes it fail.
    if (new_column.Values && !new_column.Values->empty()) {
      std::u16string words;
      for (const std::u16string& word : *new_column.Values) {
        if (!words.empty()) words += u", ";
        words += Quoted(word);
      }
      statements.Add(u"ALTER TABLE " + table + u" ADD CONSTRAINT " +
                     Q(after.Name + u"_" + new_column.Name + u"_check") + u" CHECK (" + column +
                     u" IN (" + words + u"))");
    }
    if (new_column.References) {
      statements.Add(u"ALTER TABLE " + table + u" ADD " + ForeignKeyClause(new_column));
    }
    return statements;
  }
};

}  // namespace

std::unique_ptr<Ddl> MakePostgresDdl(const Dialect& dialect) {
  return std::make_unique<PostgresDdl>(dialect);
}

}  // namespace Wendril::Data
