#include "Wendril.Data/TableDescription.h"

#include <algorithm>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/Database.h"
#include "Wendril.Data/Dialect.h"
#include "Wendril.Data/Rows.h"
#include "Wendril.Data/SqlWriter.h"

namespace Wendril::Data {
namespace {

using Core::Value;

constexpr std::u16string_view kLine = u"\r\n";

// Rows of a catalogue query whose one parameter (@p1) is `value`.
std::vector<Value> Query(Database& db, Core::CallContext& call, std::u16string_view sql,
                         const std::u16string& value) {
  SqlWriter writer(db.Kind());
  // The marker is cut out and a real parameter written in its place, in whatever form the dialect
  // uses. `sql` must contain it, and only the first one is replaced.
  const std::size_t at = sql.find(u"@p1");
  writer.Text(sql.substr(0, at));
  writer.Value(DbValue::String(value));
  writer.Text(sql.substr(at + 3));
  const DbResult result = db.Rows(&call.Owner, writer.Build(), std::nullopt);
  return Rows::Maps(result);
}

Value List(std::vector<Value> items) {
  return Value::Object(Core::ListObject::Make(std::move(items)));
}

}  // namespace

Value TableDescription::Read(Database& db, Core::CallContext& call, const std::u16string& table) {
  const auto tables = db.Tables(&call.Owner);
  // The catalogue queries give no rows for an unknown table, so without this check a misspelt name
  // would look like a table with no columns.
  if (std::find(tables.begin(), tables.end(), table) == tables.end()) {
    throw Core::WendrilException(u"There is no table named '" + table + u"'.", u"NotFound");
  }
  const std::u16string name = db.Kind().Name();
  std::vector<Value> columns, indexes, keys;
  if (name == u"sqlite") {
    // SQLite doesn't mark "id INTEGER PRIMARY KEY" as notnull, so `pk = 0` is tested too and key
    // columns come out as not nullable. The position counts from 1 within the primary key and is 0
    // for other columns. Names such as "notnull" are quoted because they are SQLite keywords.
    columns = Query(db, call,
                    std::u16string(u"SELECT name, type, \"notnull\" = 0 AND pk = 0 AS nullable, "
                                   u"dflt_value AS default_value, pk AS primary_position") +
                        std::u16string(kLine) + u"FROM pragma_table_info(@p1) ORDER BY cid",
                    table);
    indexes = Query(db, call,
                    u"SELECT name, \"unique\" AS is_unique, origin FROM pragma_index_list(@p1) "
                    u"ORDER BY name",
                    table);
    // The index list doesn't name columns, so each index takes a second query, ordered by seqno to
    // keep the columns in index order. The names are added to the row map already in `indexes`.
    for (Value& index : indexes) {
      auto* map = index.As<Core::MapObject>();
      std::vector<Value> names;
      for (const Value& row :
           Query(db, call, u"SELECT name FROM pragma_index_info(@p1) ORDER BY seqno",
                 Core::Values::ToStr(map->Get(u"name")))) {
        names.push_back(row.As<Core::MapObject>()->Get(u"name"));
      }
      map->Set(u"columns", List(std::move(names)));
    }
    // One row per column of a foreign key: rows sharing an id belong to one key, and seq orders
    // them from 0.
    keys = Query(db, call,
                 std::u16string(u"SELECT id, seq AS position, \"from\" AS column_name, \"table\" "
                                u"AS target_table, \"to\" AS target_column") +
                     std::u16string(kLine) + u"FROM pragma_foreign_key_list(@p1) ORDER BY id, seq",
                 table);
  } else {
    // Both are SQL functions, so they are joined into the text; as a parameter the name would be
    // compared as a plain string.
    const std::u16string schema = name == u"postgres" ? u"current_schema()" : u"database()";
    const std::u16string line(kLine);
    // is_nullable holds the words YES and NO; the CASE turns them into 1 and 0, as the SQLite
    // query gives.
    columns = Query(db, call,
                    u"SELECT column_name AS name, data_type AS type, CASE WHEN is_nullable = "
                    u"'YES' THEN 1 ELSE 0 END AS nullable," +
                        line + u"    column_default AS default_value" + line +
                        u"FROM information_schema.columns WHERE table_schema = " + schema +
                        u" AND table_name = @p1 ORDER BY ordinal_position",
                    table);
    if (name == u"postgres") {
      // Postgres gives one row per index, with its columns and uniqueness inside the definition
      // text.
      indexes = Query(db, call,
                      u"SELECT indexname AS name, indexdef AS definition FROM pg_indexes WHERE "
                      u"schemaname = current_schema() AND tablename = @p1 ORDER BY indexname",
                      table);
    } else {
      // Here each row is one column of an index, so an index on two columns gives two rows, with
      // positions 1 and 2.
      indexes = Query(db, call,
                      u"SELECT index_name AS name, non_unique = 0 AS is_unique, column_name, "
                      u"seq_in_index AS position" +
                          line +
                          u"FROM information_schema.statistics WHERE table_schema = database() "
                          u"AND table_name = @p1 ORDER BY index_name, seq_in_index",
                      table);
    }
    // The inner join gives one row per key column and leaves out constraints that have no key
    // columns, such as checks. The table name is part of the join because constraint names can
    // repeat within a schema: in MySQL each primary key is called PRIMARY.
    keys = Query(db, call,
                 u"SELECT c.constraint_name AS name, c.constraint_type AS kind, k.column_name, "
                 u"k.ordinal_position AS position" +
                     line + u"FROM information_schema.table_constraints c" + line +
                     u"JOIN information_schema.key_column_usage k ON k.constraint_schema = "
                     u"c.constraint_schema" +
                     line +
                     u"    AND k.table_name = c.table_name AND k.constraint_name = "
                     u"c.constraint_name" +
                     line + u"WHERE c.table_schema = " + schema + u" AND c.table_name = @p1" +
                     line + u"ORDER BY c.constraint_name, k.ordinal_position",
                 table);
  }
  Core::Ref<Core::MapObject> result = Core::MapObject::Make(4);
  result->Set(u"table", Value::Text(table));
  result->Set(u"columns", List(std::move(columns)));
  result->Set(u"indexes", List(std::move(indexes)));
  result->Set(u"keys", List(std::move(keys)));
  return Value::Object(std::move(result));
}

}  // namespace Wendril::Data
