// The methods of queries, grouped queries and databases: each reads its arguments and hands
// them to the query builder, its reads and writes, or the database handle.
#include <cmath>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/DataPackage.h"
#include "Wendril.Data/DataText.h"
#include "Wendril.Data/Database.h"
#include "Wendril.Data/Dialect.h"
#include "Wendril.Data/LambdaSql.h"
#include "Wendril.Data/MethodRows.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Data/ModelTables.h"
#include "Wendril.Data/Query.h"
#include "Wendril.Data/Records.h"
#include "Wendril.Data/Rows.h"
#include "Wendril.Data/TableDescription.h"

namespace Wendril::Data {

using Core::CallContext;
using Core::Value;
using Core::WendrilException;

using P = DataPackage;

// Takes the handle by value and moves it into the Value, so a freshly made copy is handed over
// without touching its reference count again. The query methods below return through it.
Value Obj(Ref<Query> query) { return Value::Object(std::move(query)); }

// The result is a pointer because an argument can be missing. Callers therefore tell two cases
// apart: a null pointer (not given) and a given value that is null. Optional arguments such as by
// or per_page treat both as "use the default".
const Value* Arg(CallContext& call, std::size_t index, std::u16string_view name) {
  return call.Argument(index, name);
}

// Lists expanded one level, nulls dropped.
std::vector<Value> Flatten(std::span<const Value> values) {
  // Lets a method take select(id, name) and select([id, name]) alike. For the arguments [a, null],
  // b, null the result is a, b.
  std::vector<Value> out;
  for (const Value& given : values) {
    // Unwrapped before the test, so a wrapped list is opened like a plain one.
    const Value value = Core::Values::Unwrap(given);
    if (value.IsList()) {
      // Items are added as they stand: a list inside this list is kept whole, and it is then up to
      // the caller's own check to accept or refuse it.
      for (const Value& item : value.As<Core::ListObject>()->Snapshot()) {
        if (!item.IsNull()) out.push_back(item);
      }
    } else if (!value.IsNull()) {
      out.push_back(value);
    }
  }
  return out;
}

namespace {

// The value must already be known to be a map, since the cast here is not preceded by a test. Keys
// become text because columns are looked up by name.
std::vector<std::pair<std::u16string, Value>> PairsOf(const Value& map) {
  std::vector<std::pair<std::u16string, Value>> pairs;
  for (const auto& entry : map.As<Core::MapObject>()->Snapshot()) {
    pairs.emplace_back(Core::Values::ToStr(entry.Key), entry.Item);
  }
  return pairs;
}

// One condition from all the call's arguments: lambdas, maps, then named arguments.
}  // namespace

SqlNode Conditions(const Query& query, CallContext& call, std::u16string_view method) {
  SqlNode all;
  const std::u16string m(method);
  for (const Value& given : call.Positional) {
    const Value value = Core::Values::Unwrap(given);
    // A null argument adds nothing and isn't an error by itself; a call with only nulls still ends
    // at the check for an empty condition below.
    if (value.IsNull()) continue;
    if (value.IsFunction()) {
      all = Sql::And(all, LambdaSql::Compile(value, query, call.Owner, method));
      continue;
    }
    if (value.IsMap()) {
      // Equalities can give back an empty node, and joining that would add nothing, so the map is
      // then passed over.
      if (SqlNode condition = query.Equalities(PairsOf(value), method)) {
        all = Sql::And(all, condition);
      }
      continue;
    }
    throw WendrilException(u"->" + m +
                               u"() takes conditions as a lambda, fn(u) => $u.age >= 18, or as "
                               u"names and values, role: admin, not " +
                               Core::Values::Describe(given) + u".",
                           u"Argument");
  }
  // Named arguments are field names here, not options, so every one of them becomes an equality.
  if (call.Named && !call.Named->empty()) {
    all = Sql::And(all, query.Equalities(*call.Named, method));
  }
  // Reached when each argument was null or gave no condition. Refusing here means the callers can
  // pass the result straight to And, Or or IS NOT TRUE without testing it for an empty node.
  if (!all) {
    throw WendrilException(u"->" + m +
                               u"() needs a condition: a lambda, fn(u) => $u.active, or names and "
                               u"values, role: admin.",
                           u"Argument");
  }
  return all;
}

// A map of field names to values from all the call's arguments.
std::vector<std::pair<std::u16string, Value>> ValuesOf(CallContext& call,
                                                       std::u16string_view method,
                                                       bool empty_allowed) {
  // Gathered in one map so that a field given twice ends up once, with the last value:
  // update({status: 'new'}, status: 'paid') sets 'paid'. Maps are merged left to right and named
  // arguments go in after them.
  Ref<Core::MapObject> map = Core::MapObject::Make();
  const std::u16string m(method);
  for (const Value& given : call.Positional) {
    const Value value = Core::Values::Unwrap(given);
    // Null stands for "no values" and is skipped, so an optional map can be passed on without a
    // test.
    if (value.IsNull()) continue;
    if (!value.IsMap()) {
      throw WendrilException(u"->" + m +
                                 u"() takes a map of values, or names and values (name: 'Rilka'), "
                                 u"not " +
                                 Core::Values::Describe(given) + u".",
                             u"Argument");
    }
    map->SetAll(*value.As<Core::MapObject>());
  }
  if (call.Named) {
    for (const auto& [name, value] : *call.Named) map->Set(name, value);
  }
  // Counted after merging, so an empty map is treated the same as no argument. A caller that
  // passes empty_allowed must be ready for an empty result, as update is.
  if (!empty_allowed && map->Count() == 0) {
    throw WendrilException(u"->" + m +
                               u"() needs values to set: a map, or names and values such as "
                               u"name: 'Rilka'.",
                           u"Argument");
  }
  return PairsOf(Value::Object(std::move(map)));
}

// The key a find may use: numeric text read as its number; refused when it can't be a key.
bool KeyFor(const Query& query, const Value& given, Value& key) {
  // False means that no row can have this key, which find answers with null instead of running a
  // query. The key is written even when the result is false, so use it only after true.
  key = Core::Values::Unwrap(given);
  // Null is let through as a key; what it matches is decided by the query built from it.
  if (key.IsNull()) return true;
  // A model whose key isn't an integer takes any value unchanged. A query without a model carries
  // on below and is held to whole numbers.
  if (query.Model && query.Model->KeyColumn()->Kind != ColumnKind::Integer) return true;
  if (key.IsText()) {
    double d = 0;
    // Text that doesn't read as a number, such as 'abc', can't equal an integer key.
    if (!Core::Values::TryNumber(key, d)) return false;
    key = Value::Number(d);
  }
  // Accepts whole numbers only: '42' becomes 42 and passes, while 4.5 fails because its truncated
  // value is 4. The finite test is needed because infinity equals its own truncation. Values that
  // are neither text nor number, such as a list, fail the first test.
  return key.IsNumber() && std::isfinite(key.AsNumber()) &&
         std::trunc(key.AsNumber()) == key.AsNumber();
}

namespace {

// Page numbers often come as text from outside, so bad input falls back to page 1 instead of
// raising an error: null, 'abc', 0 and -2 all give 1, and 3.7 gives 3.
std::int64_t PageNumber(const Value* given) {
  if (!given || given->IsNull()) return 1;
  double d = 0;
  // NaN needs its own test, since every comparison with it is false: it would pass both range
  // checks and reach the integer cast, where the result is undefined.
  if (!Core::Values::TryNumber(*given, d) || std::isnan(d) || d < 1) return 1;
  // Capped before the cast, because converting a double too large for the integer type is
  // undefined. Infinity ends here as well.
  if (d >= 2147483647) return 2147483647;
  return static_cast<std::int64_t>(std::trunc(d));
}

}  // namespace

// An aggregate of one column over the matching rows.
Value Aggregated(const Value& r, CallContext& c, std::u16string_view function,
                 std::u16string_view label) {
  // A missing column is passed on as a null value, so that P::Word handles it under the label of
  // the method that was called. The same pattern is used for the other required columns below.
  const Value* column = Arg(c, 0, u"column");
  return P::QueryOf(r, c)->Aggregate(c, function, P::Word(column ? *column : Value(), label));
}

// Built on the first call and kept for the life of the program, so references to it stay valid.
// The handlers capture nothing: what they need comes from r, the query the method was called on,
// and c, the call with its arguments and interpreter.
const std::vector<Row>& QueryRows() {
  static const std::vector<Row> rows = {
      {u"where", u"conditions...",
       u"Keeps the rows that match: a lambda fn(o) => $o.total > 50, or names and values status: "
       u"'paid'.",
       u"query",
       [](const Value& r, CallContext& c) {
         // The handle keeps the query alive for as long as the plain reference q is in use; the
         // same pair of lines serves the same end in the handlers below.
         Ref<Query> held = P::QueryOf(r, c);
         Query& q = *held;
         return Obj(q.And(Conditions(q, c, u"where")));
       },
       true},
      {u"or_where", u"conditions...", u"Also keeps the rows that match these conditions.", u"query",
       [](const Value& r, CallContext& c) {
         Ref<Query> held = P::QueryOf(r, c);
         Query& q = *held;
         // The conditions of this one call are joined with AND before the OR: or_where(role:
         // 'admin', active: true) adds rows that meet both, not either.
         return Obj(q.Or(Conditions(q, c, u"or_where")));
       },
       true},
      {u"where_not", u"conditions...",
       u"Keeps the rows for which the condition is false or unknown: where_not(status: 'paid').",
       u"query",
       [](const Value& r, CallContext& c) {
         Ref<Query> held = P::QueryOf(r, c);
         Query& q = *held;
         // Plain NOT would lose rows with nulls. When status is null, status = 'paid' is unknown
         // and NOT unknown is still unknown, so the row would be dropped; IS NOT TRUE turns
         // unknown into true and keeps it.
         return Obj(q.And(Sql::Un(u"IS NOT TRUE", Conditions(q, c, u"where_not"))));
       },
       true},
      {u"when", u"test, then: fn, otherwise?: fn",
       u"Applies then($query) when test is true, else otherwise($query) when given.", u"query",
       [](const Value& r, CallContext& c) {
         Ref<Query> held = P::QueryOf(r, c);
         Query& q = *held;
         const Value* test = Arg(c, 0);
         // A missing test counts as false, so it selects the third argument.
         const Value* fn = test && Core::Values::Truthy(*test) ? Arg(c, 1) : Arg(c, 2);
         // With no function for the chosen branch, the query comes back as it was and the chain
         // can go on.
         if (!fn || fn->IsNull()) return r;
         const Value self = r;
         // The query is the only argument. It is called in the scope and module of the calling
         // script, with a copy of r held in self so that the span points at something that lives
         // through the call.
         const Value result = c.Owner.Call(*fn, std::span<const Value>(&self, 1), nullptr,
                                           c.CallScope, c.CallModule);
         // A function that changes nothing must still return its query. One that ends without
         // returning it would otherwise put another kind of value into the chain, and the failure
         // would show up at a later method.
         if (!dynamic_cast<Query*>(result.Object())) {
           throw WendrilException(u"The function given to ->when() must return the query.",
                                  u"Type");
         }
         (void)q;
         // What the function returned goes on, not r, because its methods may have built a new
         // query.
         return result;
       }},
      {u"select", u"columns...", u"Reads only these columns: select(id, name).", u"query",
       [](const Value& r, CallContext& c) {
         Ref<Query> held = P::QueryOf(r, c);
         Query& q = *held;
         std::vector<std::u16string> names;
         for (const Value& item : Flatten(c.Positional)) {
           // Stores the name of the column that was found rather than the word given. All names
           // are resolved before the copy is made, so a failed lookup leaves nothing half built.
           names.push_back(q.ColumnNamed(P::Word(item, u"->select()"), u" for ->select()")->Name);
         }
         Ref<Query> copy = q.Copy();
         // Replaces the list instead of adding to it: select(id)->select(name) reads only name.
         copy->Columns = std::move(names);
         return Obj(std::move(copy));
       },
       true},
      {u"distinct", u"", u"Leaves out rows that repeat an earlier one.", u"query",
       [](const Value& r, CallContext& c) {
         Ref<Query> copy = P::QueryOf(r, c)->Copy();
         copy->Distinct = true;
         return Obj(std::move(copy));
       }},
      {u"order_by", u"columns...",
       u"Sorts by columns: order_by(name), or order_by(created_at: desc).", u"query",
       [](const Value& r, CallContext& c) {
         // Works on a copy, so the query that order_by was called on keeps its own order and can
         // be used again.
         Ref<Query> q = P::QueryOf(r, c)->Copy();
         for (const Value& item : Flatten(c.Positional)) {
           // Each step starts from the result of the one before. Positional columns go first and
           // ascending, then the named ones: order_by(status, created_at: desc) gives status
           // ascending, then created_at descending.
           q = q->OrderBy(q->ColumnNamed(P::Word(item, u"->order_by()"), u" for ->order_by()"),
                          false);
         }
         if (c.Named) {
           for (const auto& [name, direction] : *c.Named) {
             std::u16string word = P::Word(direction, u"->order_by()");
             // Lowers A to Z only, which is enough for the two words accepted: DESC becomes desc
             // and matches.
             for (char16_t& ch : word)
               if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch + 32);
             if (word != u"asc" && word != u"desc") {
               throw WendrilException(
                   u"->order_by() sorts asc or desc, not '" + word + u"': " + name + u": desc.",
                   u"Argument");
             }
             q = q->OrderBy(q->ColumnNamed(name, u" for ->order_by()"), word == u"desc");
           }
         }
         // Looks at the call as written, not at the columns found, so an empty list counts as an
         // argument and gives the query back with no sort added.
         if (c.Positional.empty() && (!c.Named || c.Named->empty())) {
           throw WendrilException(
               u"->order_by() needs a column: ->order_by(name), or ->order_by(created_at: desc).",
               u"Argument");
         }
         return Obj(std::move(q));
       },
       true},
      {u"latest", u"column?", u"Sorts newest first, by created_at unless a column is given.",
       u"query",
       [](const Value& r, CallContext& c) {
         Ref<Query> held = P::QueryOf(r, c);
         Query& q = *held;
         const Value* a = Arg(c, 0, u"column");
         // A null column means the default too, so a caller can pass on an optional setting.
         const std::u16string name = a && !a->IsNull() ? P::Word(*a, u"->latest()") : u"created_at";
         // The final true asks for descending order; oldest is the same call with false.
         return Obj(q.OrderBy(q.ColumnNamed(name, u" for ->latest()"), true));
       },
       true},
      {u"oldest", u"column?", u"Sorts oldest first, by created_at unless a column is given.",
       u"query",
       [](const Value& r, CallContext& c) {
         Ref<Query> held = P::QueryOf(r, c);
         Query& q = *held;
         const Value* a = Arg(c, 0, u"column");
         const std::u16string name = a && !a->IsNull() ? P::Word(*a, u"->oldest()") : u"created_at";
         return Obj(q.OrderBy(q.ColumnNamed(name, u" for ->oldest()"), false));
       },
       true},
      {u"limit", u"count: number", u"Reads at most this many rows.", u"query",
       [](const Value& r, CallContext& c) {
         Ref<Query> copy = P::QueryOf(r, c)->Copy();
         const Value* a = Arg(c, 0, u"count");
         // Set on the copy, where it replaces an earlier limit. P::Count reads the number, and a
         // missing one reaches it as null.
         copy->Limit = P::Count(a ? *a : Value(), u"->limit()");
         return Obj(std::move(copy));
       }},
      {u"offset", u"count: number", u"Skips this many rows first.", u"query",
       [](const Value& r, CallContext& c) {
         Ref<Query> copy = P::QueryOf(r, c)->Copy();
         const Value* a = Arg(c, 0, u"count");
         copy->Offset = P::Count(a ? *a : Value(), u"->offset()");
         return Obj(std::move(copy));
       }},
      {u"lock_for_update", u"",
       u"Locks the rows read until the transaction ends, so nobody else changes them first. On "
       u"SQLite, which locks the whole database for a transaction's writes instead, it changes "
       u"nothing.",
       u"query",
       [](const Value& r, CallContext& c) {
         return Obj(P::QueryOf(r, c)->Locking(u"update", false));
       }},
      {u"skip_locked", u"",
       u"With ->lock_for_update(): skips rows another transaction has locked, instead of waiting. "
       u"On SQLite, which has no row locks, it changes nothing.",
       u"query",
       [](const Value& r, CallContext& c) {
         // Passes no lock strength of its own, only the wish to skip, and so is meant to be used
         // together with lock_for_update.
         return Obj(P::QueryOf(r, c)->Locking(std::nullopt, true));
       }},
      {u"in_random_order", u"", u"Sorts the rows in a random order.", u"query",
       [](const Value& r, CallContext& c) { return Obj(P::QueryOf(r, c)->Shuffled()); }},
      {u"group_by", u"columns...",
       u"Totals per group: group_by(status)->count() gives a map of counts.", u"grouped_query",
       [](const Value& r, CallContext& c) {
         Ref<Query> held = P::QueryOf(r, c);
         Query& q = *held;
         std::vector<std::shared_ptr<const SqlColumn>> columns;
         for (const Value& item : Flatten(c.Positional)) {
           columns.push_back(q.ColumnNamed(P::Word(item, u"->group_by()"), u" for ->group_by()"));
         }
         // Tested after flattening, so group_by([]) and group_by(null) are refused as well as a
         // call with no arguments.
         if (columns.empty()) {
           throw WendrilException(
               u"->group_by() needs a column: ->group_by(status), or ->group_by(status, customer).",
               u"Argument");
         }
         return Obj(q.Grouping(columns));
       },
       true},
      {u"get", u"", u"Reads the matching rows.", u"list",
       [](const Value& r, CallContext& c) { return P::QueryOf(r, c)->Get(c); }},
      {u"first", u"", u"Reads the first matching row, or null.", u"map",
       [](const Value& r, CallContext& c) { return P::QueryOf(r, c)->First(c); }},
      {u"sole", u"", u"Reads the one matching row; none or more than one is an error.", u"map",
       [](const Value& r, CallContext& c) {
         Ref<Query> q = P::QueryOf(r, c)->Copy();
         // Two rows are enough to tell one match from several, so a large table isn't read in
         // full. A limit already on the query is kept: after limit(1) a second match can't be
         // seen, and the single row is returned.
         if (!q->Limit) q->Limit = 2;
         const Value rows = q->Get(c);
         auto* list = rows.As<Core::ListObject>();
         // Zero rows and several rows raise different errors, so a script can tell them apart.
         // Past both checks the list holds exactly one row.
         if (list->Count() == 0) throw Records::NotFound(q->Model, q->Table, std::nullopt);
         if (list->Count() > 1) {
           throw WendrilException(u"More than one " +
                                      (q->Model ? q->Model->Name() : u"row in " + q->Table) +
                                      u" matches, and ->sole() expects exactly one.",
                                  u"MultipleRecordsFound");
         }
         return list->At(0);
       }},
      {u"find", u"id", u"Reads the row with this id, or null.", u"map",
       [](const Value& r, CallContext& c) {
         Value key;
         const Value* a = Arg(c, 0, u"id");
         Ref<Query> q = P::QueryOf(r, c);
         // A missing id or one that can't be a key answers null with no query run: for an integer
         // key, find('abc') is simply not found.
         if (!a || !KeyFor(*q, *a, key)) return Value();
         return q->ById(key)->First(c);
       }},
      {u"exists", u"", u"Whether any row matches.", u"bool",
       [](const Value& r, CallContext& c) { return Value::Boolean(P::QueryOf(r, c)->Exists(c)); }},
      {u"count", u"", u"How many rows match.", u"number",
       [](const Value& r, CallContext& c) { return Value::Number(P::QueryOf(r, c)->Count(c)); }},
      {u"sum", u"column", u"The sum of a column over the matching rows; 0 for none.", u"number",
       [](const Value& r, CallContext& c) { return Aggregated(r, c, u"SUM", u"->sum()"); }, true},
      {u"average", u"column", u"The average of a column; null for no rows.", u"number",
       [](const Value& r, CallContext& c) { return Aggregated(r, c, u"AVG", u"->average()"); },
       true},
      {u"min", u"column", u"The smallest value of a column; null for no rows.", u"any",
       [](const Value& r, CallContext& c) { return Aggregated(r, c, u"MIN", u"->min()"); }, true},
      {u"max", u"column", u"The largest value of a column; null for no rows.", u"any",
       [](const Value& r, CallContext& c) { return Aggregated(r, c, u"MAX", u"->max()"); }, true},
      {u"pluck", u"column", u"One column of the matching rows, as a list.", u"list",
       [](const Value& r, CallContext& c) {
         const Value* a = Arg(c, 0, u"column");
         return P::QueryOf(r, c)->Pluck(c, P::Word(a ? *a : Value(), u"->pluck()"));
       },
       true},
      {u"value", u"column", u"One column of the first matching row, or null.", u"any",
       [](const Value& r, CallContext& c) {
         const Value* a = Arg(c, 0, u"column");
         return P::QueryOf(r, c)->ValueOf(c, P::Word(a ? *a : Value(), u"->value()"));
       },
       true},
      {u"paginate", u"per_page?: number, page?",
       u"One page of rows: { items, page, per_page, total, last_page, from, to, has_more }. "
       u"per_page is 15 by default (at most 1000); page (1 by default) can be a number or text, "
       u"and text that isn't a number is page 1.",
       u"map",
       [](const Value& r, CallContext& c) {
         const Value* per = Arg(c, 0, u"per_page");
         const std::int64_t per_page =
             per && !per->IsNull() ? P::Count(*per, u"->paginate() per_page") : 15;
         // PageNumber gives 1 to 2147483647 whatever the script passed, so Paginate can rely on a
         // positive page.
         return P::QueryOf(r, c)->Paginate(c, per_page, PageNumber(Arg(c, 1, u"page")));
       }},
      {u"cursor_paginate", u"per_page?: number, after?, key?: string, descending?: bool",
       u"Reads one page using a unique, non-null key (id by default). Returns { items, has_more, "
       u"next }; pass next as after to continue.",
       u"map",
       [](const Value& r, CallContext& c) {
         const Value* per = Arg(c, 0, u"per_page");
         const std::int64_t per_page =
             per && !per->IsNull() ? P::Count(*per, u"->cursor_paginate() per_page") : 15;
         const Value* after = Arg(c, 1, u"after");
         const Value* key = Arg(c, 2, u"key");
         const Value* down = Arg(c, 3, u"descending");
         // Without after, a null value is passed, which stands for having no place to continue
         // from. A null key is turned into "not given" so that CursorPaginate picks its own
         // default, and a missing descending counts as false.
         return P::QueryOf(r, c)->CursorPaginate(
             c, per_page, after ? *after : Value(),
             key && !key->IsNull() ? std::optional(Core::Values::ToStr(*key)) : std::nullopt,
             down && Core::Values::Truthy(*down));
       }},
      {u"chunk", u"size: number, work: fn",
       u"Reads the rows a batch at a time and calls work with each batch (and its number from 0). "
       u"Return false from work to stop.",
       u"null",
       [](const Value& r, CallContext& c) {
         const Value* size = Arg(c, 0, u"size");
         const Value* work = Arg(c, 1, u"work");
         // Checked before the query is used, so a wrong call fails without reading a batch.
         if (!work || !work->IsFunction())
           throw WendrilException(
               u"->chunk() needs a function as work: ->chunk(100, fn(rows, n) => ...).",
               u"Argument");
         P::QueryOf(r, c)->Chunk(c, P::Count(size ? *size : Value(), u"->chunk() size"), *work);
         return Value();
       }},
      {u"update", u"values...",
       u"Sets columns on every matching row: update(status: 'paid'). Gives how many changed.",
       u"number",
       [](const Value& r, CallContext& c) {
         Ref<Query> query = P::QueryOf(r, c);
         // Empty values are allowed through here, so an update with nothing to set is left for
         // Update to settle instead of raising the "needs values" error.
         auto values = ValuesOf(c, u"update", true);
         if (ModelInfo* model = query->Model) {
           for (const auto& entry : values) {
             // Runs on the names as the script gave them, before Fillable works on the list. In
             // the other order, a field that Fillable left out would escape this error. Queries
             // without a model skip both steps.
             if (Records::ChangesOwner(*model, entry.first)) throw Records::OwnerIsFixed(*model);
           }
           values = Records::Fillable(*model, std::move(values));
         }
         return Value::Number(query->Update(c, values, u"update"));
       },
       true},
      {u"increment", u"column, by?: number",
       u"Adds to a number column of every matching row (1 unless by is given).", u"number",
       [](const Value& r, CallContext& c) {
         const Value* a = Arg(c, 0, u"column");
         const Value* by = Arg(c, 1, u"by");
         // A missing or null by means 1. Other values are read as a number under the label given
         // here, which names the argument.
         const double amount =
             by && !by->IsNull() ? Core::Values::ToNumber(*by, u"->increment() by") : 1;
         return Value::Number(P::QueryOf(r, c)->Increment(
             c, P::Word(a ? *a : Value(), u"->increment()"), amount, u"increment"));
       },
       true},
      {u"decrement", u"column, by?: number",
       u"Takes from a number column of every matching row (1 unless by is given).", u"number",
       [](const Value& r, CallContext& c) {
         const Value* a = Arg(c, 0, u"column");
         const Value* by = Arg(c, 1, u"by");
         const double amount =
             by && !by->IsNull() ? Core::Values::ToNumber(*by, u"->decrement() by") : 1;
         // Uses Increment with the sign turned: decrement(stock, by: 3) adds -3, and by: -2 would
         // add 2. The method name is passed separately so that Increment knows which one was
         // called.
         return Value::Number(P::QueryOf(r, c)->Increment(
             c, P::Word(a ? *a : Value(), u"->decrement()"), -amount, u"decrement"));
       },
       true},
      {u"delete", u"", u"Deletes every matching row. Gives how many went.", u"number",
       [](const Value& r, CallContext& c) { return Value::Number(P::QueryOf(r, c)->Delete(c)); }},
      {u"insert", u"rows",
       u"Inserts a map, or a list of maps, one per row, all or none. Gives how many.", u"number",
       [](const Value& r, CallContext& c) {
         const Value* a = Arg(c, 0, u"rows");
         // A missing argument reaches Insert as null; telling one map from a list of maps is also
         // left to it.
         return Value::Number(P::QueryOf(r, c)->Insert(c, a ? *a : Value()));
       }},
      {u"upsert", u"row: map, key: string",
       u"Atomically inserts a row or updates supplied fields on unique conflict. The key must name "
       u"a unique column. The returned count is the database's affected-row count.",
       u"number",
       [](const Value& r, CallContext& c) {
         const Value* row = Arg(c, 0, u"row");
         const Value* key = Arg(c, 1, u"key");
         // The key is passed as "not given" when missing or null, and the row as null when
         // missing, so both requirements are judged inside Upsert.
         return Value::Number(P::QueryOf(r, c)->Upsert(
             c, row ? *row : Value(),
             key && !key->IsNull() ? std::optional(Core::Values::ToStr(*key)) : std::nullopt));
       }},
      {u"sql", u"",
       u"The SQL the query runs and its parameters, without running it: { sql, params }.", u"map",
       [](const Value& r, CallContext& c) { return P::QueryOf(r, c)->Describe(); }},
  };
  return rows;
}

namespace {

// Serves all five grouped totals; the SQL function name picks the case.
Value Grouped(const Value& r, CallContext& c, std::u16string_view function) {
  Ref<Query> held = P::QueryOf(r, c);
  Query& q = *held;
  // COUNT counts rows, not a column, so it returns before any argument is read.
  if (function == u"COUNT") return q.Grouped(c, function, std::nullopt);
  const Value* a = Arg(c, 0, u"column");
  // The label is made from the function name, so one helper can report errors under the script
  // method that was called.
  return q.Grouped(c, function, P::Word(a ? *a : Value(), u"->" + Query::Method(function) + u"()"));
}

const std::vector<Row>& GroupedRows() {
  static const std::vector<Row> rows = {
      {u"count", u"", u"How many rows each group has, as a map.", u"map",
       [](const Value& r, CallContext& c) { return Grouped(r, c, u"COUNT"); }},
      {u"sum", u"column", u"The sum of a column per group.", u"map",
       [](const Value& r, CallContext& c) { return Grouped(r, c, u"SUM"); }, true},
      {u"average", u"column", u"The average of a column per group.", u"map",
       [](const Value& r, CallContext& c) { return Grouped(r, c, u"AVG"); }, true},
      {u"min", u"column", u"The smallest value of a column per group.", u"map",
       [](const Value& r, CallContext& c) { return Grouped(r, c, u"MIN"); }, true},
      {u"max", u"column", u"The largest value of a column per group.", u"map",
       [](const Value& r, CallContext& c) { return Grouped(r, c, u"MAX"); }, true},
  };
  return rows;
}

std::u16string TableName(const Value* given, std::u16string_view label) {
  // A model stands for its table.
  if (ModelInfo* model = given ? ModelInfo::Of(*given) : nullptr) return *model->Table;
  const std::u16string name = P::Word(given ? *given : Value(), label);
  // A table name becomes part of the SQL text and can't be sent as a parameter, so text from a
  // script is held to letters, digits and underscores. Names taken from a model return earlier and
  // don't pass this check.
  if (!DataText::IsName(name)) {
    throw WendrilException(u"'" + name + u"' isn't a table name: use letters, digits and _.",
                           u"Argument");
  }
  return name;
}

Value TextList(const std::vector<std::u16string>& texts) {
  std::vector<Value> items;
  for (const auto& t : texts) items.push_back(Value::Text(t));
  return Value::Object(Core::ListObject::Make(std::move(items)));
}

const std::vector<Row>& DatabaseRows() {
  static const std::vector<Row> rows = {
      {u"table", u"name", u"A query on a table with no model: $db->table('users').", u"query",
       [](const Value& r, CallContext& c) {
         // Only the name is handed over, even when a model was given, so the query made here isn't
         // tied to that model.
         return Value::Object(
             MakeRef<Query>(P::DatabaseOf(r), TableName(Arg(c, 0, u"name"), u"->table()")));
       },
       true},
      {u"sql", u"text, as?",
       u"Runs raw SQL with each { } sent as a parameter; as: shapes the rows to a type.", u"any",
       [](const Value& r, CallContext& c) {
         const Value* text = Arg(c, 0, u"text");
         // Text is converted with ToStr, and a missing argument becomes empty text for RunSql to
         // deal with.
         return P::RunSql(c, P::DatabaseOf(r), text ? Core::Values::ToStr(*text) : u"", 1);
       },
       true},
      {u"tables", u"", u"The names of the tables in the database.", u"list",
       [](const Value& r, CallContext& c) { return TextList(P::DatabaseOf(r).Tables(&c.Owner)); }},
      {u"has_table", u"name", u"True when the database has a table of exactly that name.", u"bool",
       [](const Value& r, CallContext& c) {
         const Value* given = Arg(c, 0, u"name");
         ModelInfo* model = given ? ModelInfo::Of(*given) : nullptr;
         // The name is only compared with the list of tables and doesn't enter any SQL here, so it
         // isn't held to the table name rule that TableName applies.
         const std::u16string name =
             model ? *model->Table : P::Word(given ? *given : Value(), u"->has_table()");
         const auto tables = P::DatabaseOf(r).Tables(&c.Owner);
         // An exact comparison, including case: with a table users, has_table('Users') is false
         // even where the database itself would accept either spelling.
         return Value::Boolean(std::find(tables.begin(), tables.end(), name) != tables.end());
       },
       true},
      {u"describe_table", u"table: model|string",
       u"What the database's catalogue says of a table now: { table, columns, indexes, keys }.",
       u"map",
       [](const Value& r, CallContext& c) {
         const Value* given = Arg(c, 0, u"table");
         ModelInfo* model = given ? ModelInfo::Of(*given) : nullptr;
         const std::u16string name =
             model ? *model->Table : P::Word(given ? *given : Value(), u"->describe_table()");
         return TableDescription::Read(P::DatabaseOf(r), c, name);
       },
       true},
      {u"create_table", u"model",
       u"Makes a model's table, with its indexes and its pivot tables, when it is missing; gives "
       u"whether it made it.",
       u"bool",
       [](const Value& r, CallContext& c) {
         const Value* given = Arg(c, 0, u"model");
         ModelInfo* model = given ? ModelInfo::Of(*given) : nullptr;
         // A bare name isn't enough here, because the columns and indexes to create come from the
         // model.
         if (!model) {
           throw WendrilException(u"->create_table() needs a model, such as User, but got " +
                                      Core::Values::Describe(given ? *given : Value()) + u".",
                                  u"Argument");
         }
         return Value::Boolean(ModelTables::Create(P::DatabaseOf(r), &c.Owner, *model));
       }},
      {u"drop_table", u"table", u"Drops a table if it exists; gives whether it existed.", u"bool",
       [](const Value& r, CallContext& c) {
         Database& db = P::DatabaseOf(r);
         const std::u16string name = TableName(Arg(c, 0, u"table"), u"->drop_table()");
         // Read before the drop, because DROP TABLE IF EXISTS succeeds either way and doesn't say
         // whether there was a table. Moved after it, the answer would be false for a table just
         // dropped.
         const auto tables = db.Tables(&c.Owner);
         const bool existed = std::find(tables.begin(), tables.end(), name) != tables.end();
         // Runs even when the name wasn't in the list; IF EXISTS makes that harmless. The name is
         // quoted in the way of this database's dialect.
         db.Execute(&c.Owner, SqlStatement::Plain(u"DROP TABLE IF EXISTS " + db.Kind().Quote(name)),
                    name);
         return Value::Boolean(existed);
       },
       true},
      {u"transaction", u"work: fn, retries?: number",
       u"Runs work in a transaction and gives what it returns; an error undoes its changes.",
       u"any",
       [](const Value& r, CallContext& c) {
         Database& db = P::DatabaseOf(r);
         const Value* work = Arg(c, 0, u"work");
         if (!work || !work->IsFunction())
           throw WendrilException(
               u"->transaction() needs a function: $db->transaction(fn() => ...).", u"Argument");
         const Value* retries = Arg(c, 1, u"retries");
         // No retries unless asked for. The cap of 1000 also means that the narrowing to 32 bits
         // below can't lose anything. With retries, work may run more than once, so what it does
         // outside the database can be repeated.
         const std::int64_t count =
             retries && !retries->IsNull()
                 ? std::min<std::int64_t>(P::Count(*retries, u"retries"), 1000)
                 : 0;
         // A copy of the function value, so the lambda below holds on to it and not to a pointer
         // into the call's arguments. The lambda captures by reference and must not outlive this
         // handler.
         const Value function = *work;
         return db.InTransaction(
             &c.Owner,
             [&] { return c.Owner.Call(function, {}, nullptr, c.CallScope, c.CallModule); },
             static_cast<std::int32_t>(count));
       }},
  };
  return rows;
}

}  // namespace

void DataPackage::RegisterQueries(Core::PackageBuilder& builder) {
  AddRows(builder, u"grouped_query", GroupedRows());
  AddRows(builder, u"query", QueryRows());
}

void DataPackage::RegisterDatabase(Core::PackageBuilder& builder) {
  AddRows(builder, u"database", DatabaseRows());
  builder.Field(
      u"database", u"is_in_transaction",
      [](const Value& r, CallContext& c) {
        // Asks for the transaction of the interpreter making the call, so the answer is about this
        // script's own work on the database.
        return Value::Boolean(P::DatabaseOf(r).Current(&c.Owner) != nullptr);
      },
      u"bool", u"True when a transaction is open on this connection.");
}

void AddRows(Core::PackageBuilder& builder, std::u16string type, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    // A reference to the builder's own entry, so the settings made below change the registered
    // method itself. An open row is registered without its parameter text, which is why that
    // overload receives only a name and a handler.
    Core::MethodDefinition& definition =
        row.Open ? builder.Method(type, row.Name, row.Handler)
                 : builder.Method(type, row.Name, row.Handler, row.Params, row.Help, row.Result);
    // The shorter overload took neither help nor result type, so they are filled in here; Params
    // stays unused for such a row.
    if (row.Open) {
      definition.Help = row.Help;
      definition.Result = row.Result;
    }
    definition.KeepsWords = row.Kept;
  }
}

}  // namespace Wendril::Data
