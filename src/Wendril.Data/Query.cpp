/*
 * Builds queries step by step and writes them out as SELECT statements. Each builder step copies
 * the query and changes the copy, so a query that is already shared stays as it was. Conditions
 * are kept as expression trees and become SQL only in SelectStatement, which also adds the model's
 * soft-delete filter. Describe and ToText use that same path, so they show the statement without
 * running it.
 */
#include "Wendril.Data/Query.h"

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/DataText.h"
#include "Wendril.Data/Database.h"
#include "Wendril.Data/Dialect.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Data/Relation.h"
#include "Wendril.Data/Rows.h"
#include "Wendril.Data/SqlWriter.h"

namespace Wendril::Data {

using Core::Value;
using Core::WendrilException;

// Every builder step copies through this list, so a new field must be added here or it is lost at
// the next step. The bases start fresh, since the copy is a heap object of its own.
Query::Query(const Query& other)
    : HeapObject(Core::ValueKind::Object),
      IWObject(),
      Db(other.Db),
      Table(other.Table),
      Where(other.Where),
      Pinned(other.Pinned),
      Own(other.Own),
      Order(other.Order),
      Columns(other.Columns),
      LockMode(other.LockMode),
      SkipLocked(other.SkipLocked),
      Groups(other.Groups),
      Distinct(other.Distinct),
      Limit(other.Limit),
      Offset(other.Offset),
      Model(other.Model),
      ModelType(other.ModelType),
      Trashed(other.Trashed),
      Loads(other.Loads),
      Counts(other.Counts),
      OwnerRelation(other.OwnerRelation),
      OwnerRecord(other.OwnerRecord) {}

// The model must be Ready before its table name is read.
Ref<Query> Query::OfModel(Database& db, ModelInfo& model) {
  model.Ready();
  Ref<Query> query = MakeRef<Query>(db, model.Table.value_or(u""));
  query->Model = &model;
  query->ModelType = Value::Borrowed(model.Definition);
  return query;
}

Ref<Query> Query::Trashing(std::u16string mode) const {
  Ref<Query> copy = Copy();
  copy->Trashed = std::move(mode);
  return copy;
}

// The filter is added when the SQL is written and not stored in Where, so a later Trashing can
// still change it. Any mode other than "with" and "only" hides the deleted rows.
SqlNode Query::Conditions() const {
  if (!Model || !Model->SoftDeletes || Trashed == u"with") return Where;
  SqlNode deleted = Sql::Un(Trashed == u"only" ? u"IS NOT NULL" : u"IS NULL",
                            Sql::Col(u"deleted_at", Model->ColumnNamed(u"deleted_at")));
  return Sql::And(Where, deleted);
}

Ref<Query> Query::Copy() const { return MakeRef<Query>(*this); }

// Own holds what the builder steps added, Pinned what they may not loosen, and Where the two
// joined. With pinned post_id = 5 and own a, Or(b) gives post_id = 5 AND (a OR b). Joining b to
// Where instead would let in rows of other posts.
Ref<Query> Query::Narrowed(SqlNode condition) const {
  Ref<Query> copy = Copy();
  copy->Own = condition;
  copy->Where = copy->Pinned ? Sql::And(copy->Pinned, std::move(condition)) : std::move(condition);
  return copy;
}

// The first condition stands alone; later ones join Own, not Where, which already includes Pinned.
Ref<Query> Query::And(SqlNode condition) const {
  return Narrowed(Own ? Sql::Bin(u"AND", Own, std::move(condition)) : std::move(condition));
}

// Takes everything added so far as its left side: a, And(b), Or(c) gives (a AND b) OR c.
Ref<Query> Query::Or(SqlNode condition) const {
  return Narrowed(Own ? Sql::Bin(u"OR", Own, std::move(condition)) : std::move(condition));
}

// Terms add up, and earlier ones sort first.
Ref<Query> Query::OrderBy(SqlNode expression, bool descending) const {
  Ref<Query> copy = Copy();
  copy->Order.push_back({std::move(expression), descending});
  return copy;
}

// The random term comes after any order already set, so it then shuffles only the rows that tie.
Ref<Query> Query::Shuffled() const { return OrderBy(Sql::Raw(Db->Kind().Random()), false); }

Ref<Query> Query::Locking(const std::optional<std::u16string>& mode, bool skip_locked) const {
  Ref<Query> copy = Copy();
  // A mode asked for now wins, then one set earlier, then "update". Locking with "share" and then
  // with no mode but skip_locked stays a share lock; no later call turns skipping off.
  copy->LockMode = mode ? mode : LockMode ? LockMode : std::optional<std::u16string>(u"update");
  if (skip_locked) copy->SkipLocked = true;
  return copy;
}

Ref<Query> Query::Grouping(const std::vector<std::shared_ptr<const SqlColumn>>& columns) const {
  Ref<Query> copy = Copy();
  copy->Groups.insert(copy->Groups.end(), columns.begin(), columns.end());
  return copy;
}

std::shared_ptr<const SqlColumn> Query::ColumnNamed(std::u16string_view name,
                                                    std::u16string_view context) const {
  if (Model) {
    // A belongs-to relation stands for its foreign-key column.
    std::u16string column(name);
    if (Relation* relation = Model->RelationNamed(name);
        relation && relation->Kind == RelationKind::BelongsTo) {
      column = *relation->LinkColumn;
    }
    // With a model, the name goes through its described columns, and the description travels with
    // the result so that values can be written for that column.
    auto described = Model->Need(column, context);
    return std::make_shared<SqlColumn>(described->Name, std::nullopt, described);
  }
  // A plain table has no described columns, so only the form of the name is checked; whether it
  // exists shows when the statement runs.
  if (!DataText::IsName(name)) {
    throw WendrilException(
        u"'" + std::u16string(name) + u"' isn't a column name: use letters, digits and _.",
        u"Argument");
  }
  return std::make_shared<SqlColumn>(std::u16string(name), std::nullopt, nullptr);
}

// Joins one condition per pair with AND. No pairs give a null node, which WriteWhere takes as no
// WHERE at all.
SqlNode Query::Equalities(const std::vector<std::pair<std::u16string, Value>>& pairs,
                          std::u16string_view method) const {
  SqlNode all;
  for (const auto& [name, given] : pairs) {
    auto column = ColumnNamed(name, u" for ->" + std::u16string(method) + u"()");
    const Value value = Rows::Stored(given);
    SqlNode condition;
    // A list asks for any of its items: status with ['new', 'paid'] becomes status IN (...), each
    // item typed by the column.
    if (value.IsList()) {
      std::vector<SqlNode> items;
      for (const Value& item : value.As<Core::ListObject>()->Snapshot()) {
        items.push_back(Sql::Val(item, column->Described));
      }
      condition = Sql::Bin(u"IN", column, std::make_shared<SqlList>(std::move(items)));
    } else if (value.IsNull()) {
      // In SQL, = NULL is never true, so null needs IS NULL.
      condition = Sql::Un(u"IS NULL", column);
    } else {
      condition = Sql::Bin(u"=", column, Sql::Val(value, column->Described));
    }
    all = Sql::And(all, condition);
  }
  return all;
}

void Query::WriteWhere(SqlWriter& writer) const {
  if (SqlNode conditions = Conditions()) writer.Text(u" WHERE ").Expr(conditions, false);
}

std::u16string Query::SelectList() const {
  if (!Columns || Columns->empty()) return u"*";
  std::u16string list;
  for (std::size_t i = 0; i < Columns->size(); ++i) {
    if (i) list += u", ";
    list += Db->Kind().Quote((*Columns)[i]);
  }
  return list;
}

// `select` replaces the column list and is written as it stands, so its names must already be
// quoted. `full` adds order, paging and lock, in the order SQL demands. Groups are not written
// here.
SqlStatement Query::SelectStatement(const std::optional<std::u16string>& select, bool full) const {
  const Dialect& dialect = Db->Kind();
  SqlWriter writer(dialect);
  writer.Text(u"SELECT ");
  if (Distinct) writer.Text(u"DISTINCT ");
  writer.Text(select ? *select : SelectList());
  if (!select) {
    // Each count is a subquery in the select list: comments comes back as comments_count. A
    // caller's own select leaves the counts out.
    for (const auto& [name, count] : Counts) {
      writer.Text(u", ").Expr(count, false).Text(u" AS ").Name(name + u"_count");
    }
  }
  writer.Text(u" FROM ").Name(Table);
  WriteWhere(writer);
  if (full) {
    if (!Order.empty()) {
      writer.Text(u" ORDER BY ");
      for (std::size_t i = 0; i < Order.size(); ++i) {
        if (i) writer.Text(u", ");
        writer.Expr(Order[i].Expression, false).Text(dialect.Direction(Order[i].Descending));
      }
    }
    writer.Text(dialect.Limit(Limit, Offset));
    if (LockMode) writer.Text(dialect.Lock(*LockMode, SkipLocked));
  }
  return writer.Build();
}

Value Query::Describe() const {
  const SqlStatement statement = SelectStatement(std::nullopt, true);
  std::vector<Value> params;
  for (const DbValue& p : statement.Parameters) params.push_back(Rows::Plain(p));
  Ref<Core::MapObject> map = Core::MapObject::Make(2);
  map->Set(u"sql", Value::Text(statement.Sql));
  map->Set(u"params", Value::Object(Core::ListObject::Make(std::move(params))));
  return Value::Object(std::move(map));
}

bool Query::TryGetMember(std::u16string_view name, Value& result) {
  if (name == u"table") {
    result = Value::Text(Table);
    return true;
  }
  if (name == u"model") {
    result = ModelType;
    return true;
  }
  return false;
}

// Returning false tells the caller that the name is no scope, which is the answer for each call on
// a plain table query.
bool Query::TryCallMethod(Core::CallContext& call, std::u16string_view name, Value& result) {
  if (!Model || !Model->IsScope(name)) return false;
  result = Model->ApplyScope(call, Value::Borrowed(this), name, call.Positional, call.Named);
  return true;
}

std::u16string Query::ToText() const {
  return u"query on " + Table + u": " + SelectStatement(std::nullopt, true).Sql;
}

}  // namespace Wendril::Data
