// How each step writes itself back as migration-file lines (db diff's output).
#include "Wendril.Data/Migrations/Step.h"

namespace Wendril::Data {
namespace {

using W = MigrationWriter;

// Takes the first list by value so it can grow and be returned; its arguments stay ahead of the
// rest, which puts `table` before the column's own arguments.
W::Arguments With(W::Arguments first, const W::Arguments& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

}  // namespace

// Writes a block rather than a single line: the fields first, then the indexes and the key that
// name them. Open needs its matching Close.
MigrationWriter& CreateTableStep::Write(MigrationWriter& writer) const {
  writer.Open(u"CreateTable", {{u"name", W::Text(Table.Name)}});
  for (const ColumnSpec& column : Table.Columns) {
    writer.Line(W::Call(u"Field", W::Column(column)));
  }
  // No table is passed, since the enclosing block already names it. The index's own name isn't
  // written either; CreateTableStep::Apply makes one for an index that has none.
  for (const TableIndex& index : Table.Indexes) {
    writer.Line(W::Call(u"Index", W::IndexArgs(std::nullopt, index.Columns, index.Unique)));
  }
  // Only a key listed on the table gets this line; a key that is one column's flag belongs to that
  // column's spec.
  if (Table.Key) writer.Line(W::Call(u"Key", {{u"columns", W::List(*Table.Key)}}));
  return writer.Close();
}

MigrationWriter& DropTableStep::Write(MigrationWriter& writer) const {
  return writer.Line(W::Call(u"DropTable", {{u"name", W::Text(Name)}}));
}

MigrationWriter& RenameTableStep::Write(MigrationWriter& writer) const {
  return writer.Line(W::Call(u"RenameTable", {{u"from", W::Text(From)}, {u"to", W::Text(To)}}));
}

MigrationWriter& AddColumnStep::Write(MigrationWriter& writer) const {
  return writer.Line(W::Call(u"AddField", With({{u"table", W::Text(Table)}}, W::Column(Column))));
}

MigrationWriter& DropColumnStep::Write(MigrationWriter& writer) const {
  return writer.Line(W::Call(u"DropField", {{u"table", W::Text(Table)}, {u"name", W::Text(Name)}}));
}

MigrationWriter& RenameColumnStep::Write(MigrationWriter& writer) const {
  return writer.Line(
      W::Call(u"RenameField",
              {{u"table", W::Text(Table)}, {u"from", W::Text(From)}, {u"to", W::Text(To)}}));
}

MigrationWriter& ChangeColumnStep::Write(MigrationWriter& writer) const {
  return writer.Line(
      W::Call(u"ChangeField", With({{u"table", W::Text(Table)}}, W::Column(Column))));
}

// Stands outside a table block, so unlike the Index line of CreateTable it has to name its table.
MigrationWriter& AddIndexStep::Write(MigrationWriter& writer) const {
  return writer.Line(W::Call(u"AddIndex", W::IndexArgs(Table, Columns, Unique)));
}

MigrationWriter& DropIndexStep::Write(MigrationWriter& writer) const {
  return writer.Line(W::Call(u"DropIndex", W::IndexArgs(Table, Columns, Unique)));
}

// `down` is written only when there is one, so a step without an undo stays without one in the
// file.
MigrationWriter& SqlStep::Write(MigrationWriter& writer) const {
  W::Arguments arguments{{u"up", W::Text(Up)}};
  if (Down) arguments.emplace_back(u"down", W::Text(*Down));
  return writer.Line(W::Call(u"Sql", arguments));
}

// The lines go out in order between Open and Close; with no lines the block is empty.
MigrationWriter& RunStep::Write(MigrationWriter& writer) const {
  writer.Open(u"Run", {});
  for (const std::u16string& line : Lines) writer.Line(line);
  return writer.Close();
}

}  // namespace Wendril::Data
