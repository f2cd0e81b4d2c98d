/*
 * Runs the write side of a query and returns the row counts the database reports. Update,
 * Increment and Delete put the query's conditions behind one UPDATE or DELETE, after refusing a
 * limit or offset. Soft deletes, Restore and Adopt go through Update, so they move a model's
 * updated_at in the same way. Insert and Upsert take no conditions: ColumnsOf checks a map's names
 * against the table and InsertStatement builds the SQL from the result. Model hooks don't run for
 * writes made here.
 */
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/Database.h"
#include "Wendril.Data/Dialect.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Data/Query.h"
#include "Wendril.Data/Relation.h"
#include "Wendril.Data/Rows.h"
#include "Wendril.Data/SqlWriter.h"
#include "Wendril.Data/StoredDates.h"

namespace Wendril::Data {

using Core::Value;
using Core::WendrilException;

// The write statements carry the conditions but no limit, so a delete after limit(10) would reach
// every match instead of ten. The method name is only for the message.
void Query::NeedNoLimit(std::u16string_view method) const {
  if (!Limit && !Offset) return;
  const std::u16string m(method);
  throw WendrilException(u"->" + m +
                             u"() changes every row that matches, so it can't follow "
                             u"->limit() or ->offset(). Read the keys first, then change "
                             u"those rows: ->where(id: $query->pluck(id))->" +
                             m + u"(...).",
                         u"Argument");
}

double Query::Update(Core::CallContext& call,
                     const std::vector<std::pair<std::u16string, Value>>& given,
                     std::u16string_view method) const {
  NeedNoLimit(method);
  // Returns before the timestamp is added, so an update with nothing to set doesn't move
  // updated_at.
  if (given.empty()) return 0;
  std::vector<std::pair<std::u16string, Value>> pairs = given;
  // A model's rows keep their last change time.
  if (Model && Model->Timestamps) {
    // A change time given by the caller wins. Adding a second one would also name the column twice
    // in one SET.
    bool set = false;
    for (const auto& pair : pairs) set = set || pair.first == u"updated_at";
    if (!set) pairs.emplace_back(u"updated_at", DataClock::Now());
  }
  SqlWriter writer(Db->Kind());
  writer.Text(u"UPDATE ").Name(Table).Text(u" SET ");
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    auto column = ColumnNamed(pairs[i].first, u" for ->update()");
    if (i) writer.Text(u", ");
    writer.Name(column->Name)
        .Text(u" = ")
        .Expr(Sql::Val(pairs[i].second, column->Described), false);
  }
  WriteWhere(writer);
  return static_cast<double>(Db->Execute(&call.Owner, writer.Build(), Table));
}

// Hands a guest's rows to a user. Both links change in one statement, so a row doesn't pass
// through a state with two owners or with none. The model needs both a guest and a user relation.
double Query::Adopt(Core::CallContext& call, ModelInfo& model, const Value& guest_key,
                    const Value& user_key) {
  const Relation& guest = model.OwnerRelation(u"guest");
  const Relation& user = model.OwnerRelation(u"user");
  // Soft-deleted rows move too, so a restored row is still the user's.
  Ref<Query> query = OfModel(model.DatabaseFor(call), model)->Trashing(u"with");
  query = query->Narrowed(query->Equalities({{*guest.LinkColumn, guest_key}}, u"adopt"));
  return query->Update(call, {{*user.LinkColumn, user_key}, {*guest.LinkColumn, Value()}},
                       u"adopt");
}

// The database does the adding, so two increments at the same time both count, which reading and
// writing back wouldn't ensure. A negative amount subtracts, and a null column stays null as SQL
// adds nothing to null. The result is the number of rows, not the new value.
double Query::Increment(Core::CallContext& call, std::u16string_view name, double amount,
                        std::u16string_view method) const {
  NeedNoLimit(method);
  auto column = ColumnNamed(name, u" for ->" + std::u16string(method) + u"()");
  SqlWriter writer(Db->Kind());
  writer.Text(u"UPDATE ").Name(Table).Text(u" SET ").Name(column->Name).Text(u" = ");
  writer.Name(column->Name)
      .Text(u" + ")
      .Expr(Sql::Val(Value::Number(amount), column->Described), false);
  // This statement doesn't go through Update, so it sets the change time itself.
  if (Model && Model->Timestamps) {
    auto updated = Model->Need(u"updated_at", u"");
    writer.Text(u", ")
        .Name(u"updated_at")
        .Text(u" = ")
        .Expr(Sql::Val(DataClock::Now(), updated), false);
  }
  WriteWhere(writer);
  return static_cast<double>(Db->Execute(&call.Owner, writer.Build(), Table));
}

double Query::Delete(Core::CallContext& call, bool force) const {
  NeedNoLimit(u"delete");
  // A soft delete only stamps deleted_at and leaves the row in the table. Force goes past this and
  // removes the row.
  if (Model && Model->SoftDeletes && !force) {
    return Update(call, {{u"deleted_at", DataClock::Now()}}, u"delete");
  }
  SqlWriter writer(Db->Kind());
  writer.Text(u"DELETE FROM ").Name(Table);
  WriteWhere(writer);
  return static_cast<double>(Db->Execute(&call.Owner, writer.Build(), Table));
}

double Query::Restore(Core::CallContext& call) const {
  if (!Model || !Model->SoftDeletes) {
    throw WendrilException(u"->restore() is for models that extend SoftDeletes, and " +
                               (Model ? Model->Name() : u"the table " + Table) + u" doesn't.",
                           u"Argument");
  }
  // A null deleted_at marks a row as live again, the reverse of what Delete writes.
  return Trashing(u"only")->Update(call, {{u"deleted_at", Value()}}, u"restore");
}

namespace {

// The row must already be known to be a map. Each value is paired with its column's type, and the
// order of the map is kept for both names and values.
std::vector<std::pair<std::u16string, SqlNode>> ColumnsOf(const Query& query, const Value& row) {
  std::vector<std::pair<std::u16string, SqlNode>> columns;
  for (const auto& entry : row.As<Core::MapObject>()->Snapshot()) {
    const std::u16string name = Core::Values::ToStr(entry.Key);
    auto column = query.ColumnNamed(name, u" for ->insert()");
    columns.emplace_back(name, Sql::Val(entry.Item, column->Described));
  }
  return columns;
}

}  // namespace

// Takes one map or a list of maps. The shape of the whole list is checked before the first row is
// written. Timestamps aren't filled in, so a column missing from a map is left to the database.
double Query::Insert(Core::CallContext& call, const Value& given) const {
  const Value rows = Rows::Stored(given);
  std::vector<Value> list;
  if (rows.IsMap()) {
    list.push_back(rows);
  } else if (rows.IsList()) {
    for (const Value& item : rows.As<Core::ListObject>()->Snapshot()) {
      if (!Rows::Stored(item).IsMap()) {
        throw WendrilException(u"->insert() needs maps, one per row, but one is " +
                                   Core::Values::Describe(item) + u".",
                               u"Argument");
      }
      list.push_back(Rows::Stored(item));
    }
  } else {
    throw WendrilException(u"->insert() needs a map, or a list of maps, but got " +
                               Core::Values::Describe(given) + u".",
                           u"Argument");
  }
  if (list.empty()) return 0;
  double inserted = 0;
  // All rows or none.
  Db->InTransaction(
      &call.Owner,
      [&] {
        // Each row has its own statement, so the maps don't need the same columns. An unknown
        // column in a later row throws inside the transaction and undoes the earlier rows.
        for (const Value& row : list) {
          const SqlStatement statement =
              InsertStatement(Db->Kind(), Table, ColumnsOf(*this, row), std::nullopt);
          inserted += static_cast<double>(Db->Execute(&call.Owner, statement, Table));
        }
        return Value();
      },
      0);
  return inserted;
}

double Query::Upsert(Core::CallContext& call, const Value& given,
                     const std::optional<std::u16string>& key) const {
  if (!key) throw WendrilException(u"upsert requires a unique conflict key.", u"Argument");
  auto key_column = ColumnNamed(*key, u" for upsert");
  const Value values = Rows::Stored(given);
  Value key_value;
  // Under the usual SQL rule nulls don't conflict in a unique index, so a null key would add a new
  // row on every call.
  if (!values.IsMap() || !values.As<Core::MapObject>()->TryGet(*key, key_value) ||
      key_value.IsNull()) {
    throw WendrilException(u"upsert requires a value for '" + *key + u"'.", u"Argument");
  }
  const auto columns = ColumnsOf(*this, values);
  std::vector<std::u16string> update;
  for (const auto& [name, expression] : columns) {
    // The key is what the rows matched on, so it needs no update. A map holding just the key
    // leaves this list empty.
    if (name != *key) update.push_back(name);
  }
  const Dialect& dialect = Db->Kind();
  const SqlStatement base = InsertStatement(dialect, Table, columns, std::nullopt);
  // MySQL fires ON DUPLICATE KEY for a conflict on whichever unique index was hit and can't be
  // told which one counts, so the key is tested inside the statement and checked again afterwards.
  if (dialect.IsMySql()) {
    // The clause needs at least one assignment, so the key is set to itself.
    if (update.empty()) update.push_back(*key);
    SqlStatement statement = base;
    std::u16string tail = u" ON DUPLICATE KEY UPDATE ";
    // For key id and column name the tail reads name = IF(id <=> VALUES(id), VALUES(name), name).
    // MySQL assigns from left to right, so the key must stay out of a longer list, or later tests
    // would see its new value.
    const std::u16string k = dialect.Quote(*key);
    for (std::size_t i = 0; i < update.size(); ++i) {
      const std::u16string c = dialect.Quote(update[i]);
      if (i) tail += u", ";
      // A column changes only when the conflict was on the key.
      tail += c + u" = IF(" + k + u" <=> VALUES(" + k + u"), VALUES(" + c + u"), " + c + u")";
    }
    statement.Sql += tail;
    double changed = 0;
    Db->InTransaction(
        &call.Owner,
        [&] {
          changed = static_cast<double>(Db->Execute(&call.Owner, statement, Table));
          // Built on the table without the model, so the model's own filters, such as the one for
          // soft deletes, can't hide the row.
          Ref<Query> check = MakeRef<Query>(*Db, Table);
          check =
              check->And(Sql::Bin(u"=", key_column, Sql::Val(key_value, key_column->Described)));
          // No row with this key means that the insert hit another row's unique value and changed
          // nothing. Throwing ends the transaction as failed.
          if (!check->Exists(call)) {
            throw WendrilException(
                u"upsert encountered a unique conflict on a column other than '" + *key + u"'.",
                u"UniqueViolation");
          }
          return Value();
        },
        0);
    return changed;
  }
  // With only the key given, an existing row is left as it is. Otherwise its other columns are
  // updated.
  const SqlStatement statement =
      base.RewrittenInsert(update.empty() ? dialect.InsertOrIgnore(base.Sql, *key)
                                          : dialect.Upsert(base.Sql, *key, update));
  return static_cast<double>(Db->Execute(&call.Owner, statement, Table));
}

// Names and values are written by two loops over the same list, so they match by position. With no
// columns the dialect supplies its own form for a row of defaults. RETURNING is written whenever
// it is asked for, without checking the dialect, so the caller must know that the database accepts
// it; MySQL doesn't.
SqlStatement Query::InsertStatement(const Dialect& dialect, std::u16string_view table,
                                    const std::vector<std::pair<std::u16string, SqlNode>>& columns,
                                    const std::optional<std::u16string>& returning) {
  SqlWriter writer(dialect);
  writer.Text(u"INSERT INTO ").Name(table);
  if (columns.empty()) {
    writer.Text(dialect.DefaultValues());
  } else {
    writer.Text(u" (");
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i) writer.Text(u", ");
      writer.Name(columns[i].first);
    }
    writer.Text(u") VALUES (");
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i) writer.Text(u", ");
      writer.Expr(columns[i].second, false);
    }
    writer.Text(u")");
  }
  if (returning) writer.Text(u" RETURNING ").Name(*returning);
  return writer.Build();
}

}  // namespace Wendril::Data
