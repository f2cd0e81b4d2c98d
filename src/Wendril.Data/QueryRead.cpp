/*
 * Runs the read side of a query: its state becomes SELECT statements, and the rows that come back
 * are shaped into script values. Whole rows pass through Read, which gives plain maps without a
 * model and linked records with one, while totals and single columns skip Read and build no
 * records. A method that needs another limit, offset, order or filter sets it on a copy, so the
 * query it was called on can be used again unchanged. Paginate counts before it reads,
 * CursorPaginate asks for one row too many, and Chunk reads until a chunk comes back short, so
 * each learns in its own way whether more rows follow.
 */
#include <cmath>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/Database.h"
#include "Wendril.Data/Dialect.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Data/Query.h"
#include "Wendril.Data/Records.h"
#include "Wendril.Data/Relation.h"
#include "Wendril.Data/Rows.h"
#include "Wendril.Data/SqlWriter.h"

namespace Wendril::Data {

using Core::Value;
using Core::WendrilException;

namespace {

Value ListOf(std::vector<Value> items) {
  return Value::Object(Core::ListObject::Make(std::move(items)));
}

// No rows and a row without columns both give null, so a caller has one case to test.
Value FirstValue(const DbResult& result) {
  if (result.Rows.empty() || result.Rows[0].empty()) return Value();
  return Rows::Plain(result.Rows[0][0]);
}

}  // namespace

// The statement is the caller's, often built from a changed copy, while the model, the table and
// the relation paths to load come from this query.
std::vector<Value> Query::Read(Core::CallContext& call, const SqlStatement& statement) const {
  // Without a model there are no records to link, so the rows go straight into maps and Loads
  // isn't looked at.
  if (!Model) {
    Rows::MapSink maps;
    Db->RowsInto(&call.Owner, statement, Table, maps);
    return maps.Take();
  }
  DbResult result = Db->Rows(&call.Owner, statement, Table);
  std::vector<Value> rows;
  rows.reserve(result.Rows.size());
  // The records one query read know each other, so a relation read on one loads for all.
  auto batch = std::make_shared<RecordBatch>();
  // These are bare pointers. The values moved into rows keep the records alive while LoadPaths
  // works on them.
  std::vector<Core::Record*> records;
  // Worked out once from the result's columns and then used for every row.
  const Records::RowPlan plan = Records::PlanFor(*this, result.Columns);
  for (const auto& row : result.Rows) {
    Value record = Records::Load(call, *Model, plan, row);
    if (Core::Record* loaded = Core::AsRecord(record)) {
      RecordState* state = Records::StateOf(*loaded);
      state->Batch = batch;
      // Read before the push, so it is the record's own place in Items: the first record gets 0.
      state->BatchIndex = batch->Items.size();
      batch->Items.push_back(loaded);
      records.push_back(loaded);
    }
    rows.push_back(std::move(record));
  }
  // Waits until every row is loaded, so that each path is given all the records at once instead of
  // one at a time.
  if (!Loads.empty() && !records.empty()) Relation::LoadPaths(call, *Model, records, Loads);
  return rows;
}

Value Query::Get(Core::CallContext& call) const {
  return ListOf(Read(call, SelectStatement(std::nullopt, true)));
}

// A limit already set is kept. After limit(5) up to five rows are read and the first is returned;
// with no limit one row is asked for. Null means that nothing matched.
Value Query::First(Core::CallContext& call) const {
  Ref<Query> one = Copy();
  if (!one->Limit) one->Limit = 1;
  std::vector<Value> rows = Read(call, one->SelectStatement(std::nullopt, true));
  return rows.empty() ? Value() : rows.front();
}

// The key is used only in the error. It doesn't narrow the search, so the query must already be
// narrowed to the wanted row.
Value Query::FirstOrFail(Core::CallContext& call, const std::optional<Value>& key) const {
  Value found = First(call);
  if (found.IsNull()) throw Records::NotFound(Model, Table, key);
  return found;
}

// A model names its own key column and passes its type along with the value. A bare table is taken
// to have a key called id, and the value goes in without a column type.
Ref<Query> Query::ById(const Value& key) const {
  if (Model) {
    auto column = Model->KeyColumn();
    return And(Sql::Bin(u"=", Sql::Col(column->Name, column), Sql::Val(key, column)));
  }
  return And(Sql::Bin(u"=", Sql::Col(u"id"), Sql::Val(key)));
}

SqlStatement Query::AggregateStatement(const SqlNode& expression) const {
  SqlWriter writer(Db->Kind());
  writer.Text(u"SELECT ").Expr(expression, false).Text(u" AS v FROM ");
  // A limit written next to COUNT(*) would apply to the single row holding the total. With 25
  // matching rows and limit(10) that would still give 25, so the limited rows are picked in an
  // inner query first and the count is 10. Offset and distinct need the same wrapping.
  if (Limit || Offset || Distinct) {
    writer.Text(u"(").Append(SelectStatement(std::nullopt, true)).Text(u") AS q");
  } else {
    writer.Name(Table);
    WriteWhere(writer);
  }
  return writer.Build();
}

double Query::Count(Core::CallContext& call) const {
  const Value v =
      FirstValue(Db->Rows(&call.Owner, AggregateStatement(Sql::Fn(u"COUNT", {})), Table));
  return v.IsNull() ? 0 : Core::Values::ToNumber(v, u"COUNT(*)");
}

// Gives the name used in error text. AVG is the one whose method isn't just its lower-case form;
// SUM becomes sum by adding 32 to each ASCII capital.
std::u16string Query::Method(std::u16string_view function) {
  if (function == u"AVG") return u"average";
  std::u16string lower(function);
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  return lower;
}

namespace {

// SQL gives null for a SUM over no rows, which is turned into 0 here. An average of nothing has no
// value and stays null.
Value Total(std::u16string_view function, const Value& raw, const Column* column) {
  if (function == u"COUNT" || function == u"SUM") {
    return Value::Number(raw.IsNull() ? 0 : Core::Values::ToNumber(raw, function));
  }
  if (raw.IsNull()) return Value();
  if (function == u"AVG") return Value::Number(Core::Values::ToNumber(raw, function));
  return raw;
  (void)column;
}

}  // namespace

Value Query::Aggregate(Core::CallContext& call, std::u16string_view function,
                       std::u16string_view name) const {
  auto column = ColumnNamed(name, u" for ->" + Method(function) + u"()");
  const DbResult result =
      Db->Rows(&call.Owner, AggregateStatement(Sql::Fn(std::u16string(function), {column})), Table);
  const DbValue raw =
      result.Rows.empty() || result.Rows[0].empty() ? DbValue::Null() : result.Rows[0][0];
  // The smallest or largest value is one of the column's own, so it is read by the column's type.
  // A sum, average or count is a new number and goes through Total.
  if (function == u"MIN" || function == u"MAX") {
    return Rows::ReadColumn(raw, column->Described.get());
  }
  return Total(function, Rows::Plain(raw), column->Described.get());
}

// Gives nested maps, one level for each group column, with the total at the innermost level.
// Grouped by country and city, a row of FR, Paris, 3 becomes FR, holding Paris, holding 3. Without
// a name the rows of each group are counted. At least one group column is needed, since the SELECT
// list starts with them.
Value Query::Grouped(Core::CallContext& call, std::u16string_view function,
                     const std::optional<std::u16string>& name) const {
  SqlNode aggregate;
  if (name) {
    aggregate = Sql::Fn(std::u16string(function),
                        {ColumnNamed(*name, u" for ->" + Method(function) + u"()")});
  } else {
    aggregate = Sql::Fn(u"COUNT", {});
  }
  const Dialect& dialect = Db->Kind();
  std::u16string groups;
  for (std::size_t i = 0; i < Groups.size(); ++i) {
    if (i) groups += u", ";
    groups += dialect.Quote(Groups[i]->Name);
  }
  SqlWriter writer(dialect);
  writer.Text(u"SELECT ").Text(groups).Text(u", ").Expr(aggregate, false).Text(u" AS v FROM ");
  if (Limit || Offset || Distinct) {
    Ref<Query> inner = Copy();
    // The inner query only picks the rows. Its groups are cleared because the grouping belongs to
    // the outer statement.
    inner->Groups.clear();
    writer.Text(u"(").Append(inner->SelectStatement(std::nullopt, true)).Text(u") AS q");
  } else {
    writer.Name(Table);
    WriteWhere(writer);
  }
  // Each group sorted with the dialect's direction, so a null group comes first everywhere.
  writer.Text(u" GROUP BY ").Text(groups).Text(u" ORDER BY ");
  for (std::size_t i = 0; i < Groups.size(); ++i) {
    if (i) writer.Text(u", ");
    writer.Name(Groups[i]->Name).Text(dialect.Direction(false));
  }
  const DbResult result = Db->Rows(&call.Owner, writer.Build(), Table);
  Ref<Core::MapObject> totals = Core::MapObject::Make();
  for (const auto& row : result.Rows) {
    Core::MapObject* level = totals.Get();
    for (std::size_t g = 0; g < Groups.size() && g < row.size(); ++g) {
      const Value read = Rows::ReadColumn(row[g], Groups[g]->Described.get());
      const std::u16string key = read.IsNull() ? u"" : Core::Values::ToStr(read);
      // The last group column holds the total itself. The total was selected after the group
      // columns, so its index is the number of groups.
      if (g + 1 == Groups.size()) {
        const DbValue& raw = row.size() > Groups.size() ? row[Groups.size()] : DbValue::Null();
        Value total = function == u"MIN" || function == u"MAX"
                          ? Rows::ReadColumn(raw, nullptr)
                          : Total(function, Rows::Plain(raw), nullptr);
        level->Set(key, std::move(total));
        break;
      }
      Value next = level->Get(key);
      // The first row of a group makes the inner map and later rows with the same key go down into
      // it. The parent map owns it, so the bare pointer in level stays good after next is gone.
      if (!next.IsMap()) {
        next = Value::Object(Core::MapObject::Make());
        level->Set(key, next);
      }
      level = next.As<Core::MapObject>();
    }
  }
  return Value::Object(std::move(totals));
}

// Only whether a row came back matters, so a constant is selected and one row is enough. Distinct
// has no use for a constant.
bool Query::Exists(Core::CallContext& call) const {
  Ref<Query> one = Copy();
  one->Distinct = false;
  one->Limit = 1;
  return !Db->Rows(&call.Owner, one->SelectStatement(u"1", true), Table).Rows.empty();
}

// Selects one column and reads it by that column's type, so a model's records aren't built and its
// relation paths aren't loaded.
Value Query::Pluck(Core::CallContext& call, std::u16string_view name) const {
  auto column = ColumnNamed(name, u" for ->pluck()");
  const DbResult result =
      Db->Rows(&call.Owner, SelectStatement(Db->Kind().Quote(column->Name), true), Table);
  std::vector<Value> values;
  values.reserve(result.Rows.size());
  for (const auto& row : result.Rows) {
    values.push_back(row.empty() ? Value() : Rows::ReadColumn(row[0], column->Described.get()));
  }
  return ListOf(std::move(values));
}

// Null means either that no row matched or that the matching row holds null.
Value Query::ValueOf(Core::CallContext& call, std::u16string_view name) const {
  Ref<Query> one = Copy();
  one->Limit = 1;
  const Value values = one->Pluck(call, name);
  auto* list = values.As<Core::ListObject>();
  return list->Count() ? list->At(0) : Value();
}

Value Query::Paginate(Core::CallContext& call, std::int64_t per_page, std::int64_t page) const {
  if (per_page < 1) {
    throw WendrilException(u"->paginate() needs per_page of 1 or more.", u"Argument");
  }
  if (per_page > kMaxPerPage) {
    throw WendrilException(u"->paginate() reads at most 1000 rows a page, not " +
                               Core::Values::FormatNumber(static_cast<double>(per_page)) + u".",
                           u"Argument");
  }
  // The total covers every match, so a limit or offset already on the query is dropped for the
  // count, and replaced by the page's own below.
  Ref<Query> all = Copy();
  all->Limit.reset();
  all->Offset.reset();
  const auto total = static_cast<std::int64_t>(all->Count(call));
  // Rounds up: 21 rows at 10 a page give 30 / 10 = 3 pages. With no rows the division gives 0,
  // which is raised to 1, so the last page is never below the first.
  const std::int64_t last = std::max<std::int64_t>(1, (total + per_page - 1) / per_page);
  if (page < 1) page = 1;
  // Pages past the databases' offsets read nothing rather than overflow.
  const std::int64_t offset = page - 1 > kMaxCount / per_page ? kMaxCount : (page - 1) * per_page;
  std::vector<Value> items;
  if (offset < kMaxCount) {
    Ref<Query> slice = Copy();
    slice->Limit = per_page;
    slice->Offset = offset;
    items = Read(call, slice->SelectStatement(std::nullopt, true));
  }
  // Counted before the items are moved into their list.
  const auto count = static_cast<std::int64_t>(items.size());
  Ref<Core::MapObject> map = Core::MapObject::Make(8);
  auto number = [](std::int64_t n) { return Value::Number(static_cast<double>(n)); };
  map->Set(u"items", ListOf(std::move(items)));
  map->Set(u"page", number(page));
  map->Set(u"per_page", number(per_page));
  map->Set(u"total", number(total));
  map->Set(u"last_page", number(last));
  // Positions count from 1: page 3 of 25 rows at 10 a page has offset 20 and 5 items, so it runs
  // from 21 to 25. An empty page gives 0 for both.
  map->Set(u"from", number(count ? offset + 1 : 0));
  map->Set(u"to", number(count ? offset + count : 0));
  map->Set(u"has_more", Value::Boolean(page < last));
  return Value::Object(std::move(map));
}

// Pages by the last key seen instead of by an offset, so rows added before that key don't shift
// the next page. The key must be unique: the comparison is strict, so rows sharing the last key of
// a page would be passed over.
Value Query::CursorPaginate(Core::CallContext& call, std::int64_t per_page, const Value& after,
                            const std::optional<std::u16string>& key, bool descending) const {
  if (per_page < 1 || per_page > kMaxPerPage) {
    throw WendrilException(u"per_page must be between 1 and 1000.", u"Argument");
  }
  if (!key) {
    throw WendrilException(u"Specify a unique, non-null key column for cursor pagination.",
                           u"Argument");
  }
  // The next cursor is read from the rows themselves, so a query that picks its columns must pick
  // the key too.
  if (Columns && !Columns->empty() &&
      std::find(Columns->begin(), Columns->end(), *key) == Columns->end()) {
    throw WendrilException(u"Select '" + *key + u"' to use it as a cursor.", u"Argument");
  }
  auto column = ColumnNamed(*key, u" for cursor pagination");
  Ref<Query> page = Copy();
  // Replaces any order already set, because the comparison with after is only right when the rows
  // are sorted by the key alone.
  page->Order = {{column, descending}};
  page->Offset.reset();
  // The extra row shows whether more follow without a count: at 10 a page 11 rows are asked for,
  // and only a full 11 means there is another page.
  page->Limit = per_page + 1;
  if (!after.IsNull()) {
    page =
        page->And(Sql::Bin(descending ? u"<" : u">", column, Sql::Val(after, column->Described)));
  }
  std::vector<Value> items = Read(call, page->SelectStatement(std::nullopt, true));
  for (const Value& item : items) {
    Value v;
    if (!item.IsMap() || !item.As<Core::MapObject>()->TryGet(*key, v) || v.IsNull()) {
      throw WendrilException(u"Cursor key '" + *key + u"' must have a value on every row.",
                             u"Argument");
    }
  }
  const bool more = static_cast<std::int64_t>(items.size()) > per_page;
  if (more) items.pop_back();
  Value next;
  // The cursor is the last item kept, not the extra one. At 2 a page, keys 5, 6 and 7 drop 7 and
  // give 6, and the next page starts above 6 with 7. It is read before the items are moved away,
  // and stays null on the last page.
  if (more && !items.empty()) next = items.back().As<Core::MapObject>()->Get(*key);
  Ref<Core::MapObject> map = Core::MapObject::Make(3);
  map->Set(u"items", ListOf(std::move(items)));
  map->Set(u"has_more", Value::Boolean(more));
  map->Set(u"next", next);
  return Value::Object(std::move(map));
}

// Each chunk is a new statement at a growing offset, so the chunks line up only while the matching
// rows and their order stay the same between reads.
void Query::Chunk(Core::CallContext& call, std::int64_t size, const Value& work) const {
  if (size < 1) throw WendrilException(u"->chunk() needs a size of 1 or more.", u"Argument");
  Ref<Query> base = Copy();
  // Without an order a database may return rows differently for each statement, and chunks could
  // repeat or miss rows.
  if (base->Order.empty()) base->Order.push_back({Db->Kind().RowOrder(), false});
  std::optional<std::int64_t> remaining = Limit;
  const std::int64_t start = Offset.value_or(0);
  for (std::int64_t n = 0;; ++n) {
    // A limit on the query caps all chunks together. With limit(25) and size 10 the chunks take
    // 10, 10 and 5; with limit(20) the third take is 0 and the loop ends without another read.
    const std::int64_t take = remaining ? std::min(size, *remaining) : size;
    if (take <= 0) break;
    Ref<Query> batch = base->Copy();
    batch->Limit = take;
    batch->Offset = start + size * n;
    std::vector<Value> rows = Read(call, batch->SelectStatement(std::nullopt, true));
    if (rows.empty()) break;
    const auto read = static_cast<std::int64_t>(rows.size());
    const Value arguments[] = {ListOf(std::move(rows)), Value::Number(static_cast<double>(n))};
    const Value result = call.Owner.Call(work, arguments, nullptr, call.CallScope, call.CallModule);
    // Only a returned false stops the work; null or nothing goes on. A chunk shorter than size was
    // the last, which saves a read that would find nothing.
    if ((result.IsBool() && !result.AsBool()) || read < size) break;
    if (remaining) *remaining -= read;
  }
}

}  // namespace Wendril::Data
