// SQLite changes columns by rebuilding the table: a new table as it should now be, the rows
// copied across, the old table dropped and the new one given its name.
#include "Wendril.Data/Dialect.h"
#include "Wendril.Data/Migrations/Ddl.h"

namespace Wendril::Data {
namespace {

class SqliteDdl final : public Ddl {
 public:
  using Ddl::Ddl;

  Statements AddColumn(const TableSpec& before, const TableSpec& after,
                       const ColumnSpec& column) const override {
    if ((!column.Optional && !column.Default) || column.References) return Rebuild(before, after);
    return Statements().Add(u"ALTER TABLE " + Q(after.Name) + u" ADD COLUMN " +
                            Definition(after, column));
  }

  Statements DropColumn(const TableSpec& before, const TableSpec& after,
                        const ColumnSpec&) const override {
    return Rebuild(before, after);
  }

  Statements ChangeColumn(const TableSpec& before, const TableSpec& after, const ColumnSpec&,
                          const ColumnSpec&, const QueryFunction*) const override {
    return Rebuild(before, after);
  }

 private:
  Statements Rebuild(const TableSpec& before, const TableSpec& after) const {
    const std::u16string fresh = u"_wd_new_" + after.Name;
    Statements statements(Kind().CreateTable(fresh, Lines(after), {}, false));
    std::u16string names, values;
    for (const ColumnSpec& column : after.Columns) {
      const ColumnSpec* old = before.Column(column.Name);
      if (!old) continue;
      if (!names.empty()) {
        names += u", ";
        values += u", ";
      }
      names += Q(column.Name);
      // Rows that held null take the new default rather than break the new NOT NULL.
      if (old->Optional && !column.Optional && column.Default) {
        values +=
            u"COALESCE(" + Q(column.Name) + u", " + Kind().DefaultValue(column.ToColumn()) + u")";
      } else {
        values += Q(column.Name);
      }
    }
    if (!names.empty()) {
      statements.Add(u"INSERT INTO " + Q(fresh) + u" (" + names + u") SELECT " + values +
                     u" FROM " + Q(before.Name));
    }
    statements.Add(u"DROP TABLE " + Q(before.Name));
    statements.Add(u"ALTER TABLE " + Q(fresh) + u" RENAME TO " + Q(after.Name));
    for (const TableIndex& index : after.Indexes) statements.Then(AddIndex(after, index));
    return statements;
  }
};

}  // namespace

std::unique_ptr<Ddl> MakeSqliteDdl(const Dialect& dialect) {
  return std::make_unique<SqliteDdl>(dialect);
}

}  // namespace Wendril::Data
