// The model surface of the data package: the `model` element and the Timestamps and
// SoftDeletes mixins, the methods of model types (create, all, the query methods), of model
// records (save, update, delete, load, ...) and the relation and soft-delete methods of
// queries (with, with_count, attach, sync, ...).
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/ElementRun.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Core/Runtime/Natives/PasswordValue.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/DataPackage.h"
#include "Wendril.Data/Database.h"
#include "Wendril.Data/Fakes.h"
#include "Wendril.Data/MethodRows.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Data/PasswordHash.h"
#include "Wendril.Data/Query.h"
#include "Wendril.Data/Records.h"
#include "Wendril.Data/Relation.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"

namespace Wendril::Data {

using Core::CallContext;
using Core::Record;
using Core::Value;
using Core::WendrilException;
using P = DataPackage;

namespace {

// Gives the record behind the receiver, or a Type error worded with the name the method was called
// by. The second test turns away plain records, for which Of gives null. Handlers that call this
// first may therefore dereference ModelInfo::Of of the same value without another check.
Record& RecordOf(const Value& value, CallContext& call) {
  Record* record = Core::AsRecord(Core::Values::Unwrap(value));
  if (record && ModelInfo::Of(value)) return *record;
  throw WendrilException(u"->" + std::u16string(call.Name) + u"() works on model records, not " +
                             Core::Values::Describe(value) + u".",
                         u"Type");
}

// Accepts whatever Of answers for, which by its contract is a record of a model as well as a model
// type. Plain records, mixins and other values end in the Type error, so callers never hold a null
// model.
ModelInfo& ModelOfType(const Value& value, CallContext& call) {
  if (ModelInfo* model = ModelInfo::Of(value)) return *model;
  throw WendrilException(u"->" + std::u16string(call.Name) + u"() works on models, not " +
                             Core::Values::Describe(value) + u".",
                         u"Type");
}

// (relation path, function or null) from the call's arguments.
std::vector<std::pair<std::u16string, Value>> Relations(CallContext& call,
                                                        std::u16string_view method) {
  // Positional names come first, each with a null function, then the named ones with theirs.
  // with(author, posts: fn(q) => ...) gives [(author, null), (posts, fn)]. A relation named twice
  // stays in the list twice.
  const std::u16string m(method);
  std::vector<std::pair<std::u16string, Value>> out;
  for (const Value& item : Flatten(call.Positional)) {
    out.emplace_back(P::Word(item, u"->" + m + u"()"), Value());
  }
  if (call.Named) {
    for (const auto& [name, value] : *call.Named) {
      // A null is let through and means the same as a bare name, so posts: null asks for the
      // relation without changing its query.
      if (!value.IsNull() && !value.IsFunction()) {
        throw WendrilException(u"->" + m + u"(" + name +
                                   u": ...) takes a function that changes the relation's query: " +
                                   name + u": fn(q) => $q->where(...).",
                               u"Argument");
      }
      out.emplace_back(name, value);
    }
  }
  // Without this, ->with() or ->load() with nothing to name would quietly do nothing instead of
  // telling the caller what the method needs.
  if (out.empty()) {
    throw WendrilException(u"->" + m + u"() needs a relation, such as ->" + m + u"(author) or ->" +
                               m + u"(author: fn(q) => $q->where(...)).",
                           u"Argument");
  }
  return out;
}

// Only a query that started from a relation of a record carries OwnerRelation. The pivot methods
// and the relation form of ->create() go through here, so on any other query they stop with this
// error before they touch a record.
const Relation& RelationOf(const Query& query, CallContext& call) {
  if (query.OwnerRelation) return *query.OwnerRelation;
  // The closing parentheses are cut off again for the example in the message: "->attach()" has ten
  // characters, the first eight are "->attach", and the text becomes $post->tags()->attach(...).
  const std::u16string display = u"->" + std::u16string(call.Name) + u"()";
  throw WendrilException(
      display + u" works on a relation of one record, such as $post->tags()" +
          display.substr(0, display.size() - 2) + u"(...), not on " +
          (query.Model ? u"a query of " + query.Model->Name() : u"the table " + query.Table) + u".",
      u"Type");
}

// Dereferences the owner without a check, so call RelationOf on the same query first. In
// RelationOf(*q, c).Attach(c, OwnerOf(*q), ...) that order holds, because C++17 evaluates the
// object of a call before its arguments.
Record& OwnerOf(const Query& query) { return *Core::AsRecord(query.OwnerRecord); }

// Queries can also run over a bare table, which has no relations to look up. The query methods
// that need a model ask here, so that such a query gives a Type error and not a null dereference.
ModelInfo& NeedModel(const Query& query, std::u16string_view method) {
  if (query.Model) return *query.Model;
  throw WendrilException(u"->" + std::u16string(method) + u"() works on a query of a model, not " +
                             u"on the table " + query.Table + u".",
                         u"Type");
}

// The shared last step of ->create(), the first_or methods and ->update_or_create(). With save
// false the record is prepared in the same way but no row is written, which is what
// ->first_or_new() hands back.
Value Saved(CallContext& call, ModelInfo& model,
            const std::vector<std::pair<std::u16string, Value>>& values, bool save) {
  Ref<Record> record = Records::Prepare(call, model, values, true);
  if (save) Records::Save(call, *record);
  return Value::Object(std::move(record));
}

// Reads one map argument as name and value pairs, with keys turned into text: { slug: "a" } gives
// [(slug, "a")]. A missing argument, a null and an empty map all give an empty list, so callers
// can't tell them apart and treat each as nothing given.
std::vector<std::pair<std::u16string, Value>> MapPairs(CallContext& call, std::size_t index,
                                                       std::u16string_view name) {
  std::vector<std::pair<std::u16string, Value>> pairs;
  const Value* given = Arg(call, index, name);
  if (!given || given->IsNull()) return pairs;
  const Value map = Core::Values::Unwrap(*given);
  if (!map.IsMap()) {
    throw WendrilException(u"->" + std::u16string(call.Name) + u"() takes a map as " +
                               std::u16string(name) + u", not " + Core::Values::Describe(*given) +
                               u".",
                           u"Argument");
  }
  for (const auto& entry : map.As<Core::MapObject>()->Snapshot()) {
    pairs.emplace_back(Core::Values::ToStr(entry.Key), entry.Item);
  }
  return pairs;
}

// Lays second over first, and second wins. A shared name keeps its old position and takes the new
// value, while new names go to the end: [(a, 1), (b, 2)] with [(b, 3), (c, 4)] gives [(a, 1), (b,
// 3), (c, 4)]. The first list is a copy, so the caller's own list stays as it was.
std::vector<std::pair<std::u16string, Value>> Merged(
    std::vector<std::pair<std::u16string, Value>> first,
    const std::vector<std::pair<std::u16string, Value>>& second) {
  for (const auto& pair : second) {
    bool replaced = false;
    for (auto& existing : first) {
      if (existing.first == pair.first) {
        existing.second = pair.second;
        replaced = true;
      }
    }
    if (!replaced) first.push_back(pair);
  }
  return first;
}

// Looks for a record that fits match and otherwise makes one; save is the only difference between
// ->first_or_create() and ->first_or_new(). A record that is found comes back as it is, without
// the values applied.
Value FirstOrMake(const Value& r, CallContext& c, bool save) {
  ModelInfo& model = ModelOfType(r, c);
  const auto match = MapPairs(c, 0, u"match");
  // An empty match has no conditions, so the lookup would return whichever record comes first in
  // the table. It is skipped, and a new record is made instead.
  if (!match.empty()) {
    Value found = model.NewQuery(c)->And(model.NewQuery(c)->Equalities(match, c.Name))->First(c);
    if (!found.IsNull()) return found;
  }
  // The values map is read only here, so a wrong type for it goes unreported when a record was
  // found. Where both maps name a field, values wins: match { name: "A" } with values { name: "B"
  // } makes a record named B.
  return Saved(c, model, Merged(match, MapPairs(c, 1, u"values")), save);
}

// The rows are built on the first call and live until the program ends, so the returned reference
// stays good. The functions take their receiver through P::QueryOf, which lets RegisterModels
// offer most of them on model types too.
const std::vector<Row>& RelationRows() {
  static const std::vector<Row> rows = {
      {u"with", u"relations...",
       u"Loads these relations of every record the query reads, one statement per relation: "
       u"with(author, tags), or with(posts: fn(q) => $q->where(published: true)).",
       u"query",
       [](const Value& r, CallContext& c) {
         // Works on a copy so that the query the method was called on keeps its own loads. A base
         // query can then be kept and extended in different ways.
         Ref<Query> q = P::QueryOf(r, c)->Copy();
         // Called for its error alone. Whether the model has the named relations isn't checked at
         // this point, since the names and functions are just stored in Loads.
         NeedModel(*q, u"with");
         // Appends to the loads already there, so ->with(author)->with(tags) asks for both.
         for (auto& load : Relations(c, u"with")) q->Loads.push_back(std::move(load));
         return Obj(q);
       },
       true},
      {u"with_count", u"relations...",
       u"Gives each record the number of its related records: with_count(posts) sets "
       u"posts_count.",
       u"query",
       [](const Value& r, CallContext& c) {
         Ref<Query> q = P::QueryOf(r, c)->Copy();
         ModelInfo& model = NeedModel(*q, u"with_count");
         for (const auto& [name, function] : Relations(c, u"with_count")) {
           // Unlike ->with(), this looks each relation up at once, so an unknown name fails here,
           // before any statement runs. The count is built as a subquery that is given the outer
           // query's table, and the caller's function goes along to narrow what is counted.
           const Relation& relation = model.NeedRelation(name, u" for ->with_count()");
           q->Counts.emplace_back(name, relation.CountSubquery(c, q->Table, function));
         }
         return Obj(q);
       },
       true},
      {u"with_trashed", u"", u"Keeps soft-deleted records in the result.", u"query",
       [](const Value& r, CallContext& c) { return Obj(P::QueryOf(r, c)->Trashing(u"with")); }},
      {u"only_trashed", u"", u"Reads only soft-deleted records.", u"query",
       [](const Value& r, CallContext& c) { return Obj(P::QueryOf(r, c)->Trashing(u"only")); }},
      {u"restore", u"", u"Brings back the matching soft-deleted records. Gives how many.",
       u"number",
       [](const Value& r, CallContext& c) { return Value::Number(P::QueryOf(r, c)->Restore(c)); }},
      {u"force_delete", u"", u"Deletes the matching rows for good, soft deletes or not.", u"number",
       [](const Value& r, CallContext& c) {
         // The true forces a real delete, so rows of a soft-deleting model go as well.
         return Value::Number(P::QueryOf(r, c)->Delete(c, true));
       }},
      {u"first_or_fail", u"", u"Reads the first matching record; none is a ModelNotFound error.",
       u"any",
       [](const Value& r, CallContext& c) {
         // There is no key to report here, hence nullopt. That differs from a null Value, which
         // ->find_or_fail() passes on when it has one as the key that was asked for.
         return P::QueryOf(r, c)->FirstOrFail(c, std::nullopt);
       }},
      {u"find_or_fail", u"id",
       u"Reads the record with this key; none is a ModelNotFound error (a route answers 404).",
       u"any",
       [](const Value& r, CallContext& c) {
         Ref<Query> q = P::QueryOf(r, c);
         const Value* a = Arg(c, 0, u"id");
         const Value given = a ? *a : Value();
         Value key;
         // A value that can't be a key of this table and a missing or null id end in the same
         // not-found error as a key without a row. A malformed id in a route therefore behaves
         // like an unknown one.
         if (!KeyFor(*q, given, key) || key.IsNull()) {
           throw Records::NotFound(q->Model, q->Table, given);
         }
         // The query uses the converted key, but the error gets the value as the caller gave it.
         return q->ById(key)->FirstOrFail(c, given);
       }},
      {u"attach", u"records",
       u"Links these records (or keys) through the pivot table. Gives how many links it added.",
       u"number",
       [](const Value& r, CallContext& c) {
         Ref<Query> q = P::QueryOf(r, c);
         const Value* a = Arg(c, 0, u"records");
         return Value::Number(RelationOf(*q, c).Attach(c, OwnerOf(*q), a ? *a : Value()));
       }},
      {u"detach", u"records?",
       u"Unlinks these records (or keys), or without an argument all of them. Gives how many.",
       u"number",
       [](const Value& r, CallContext& c) {
         Ref<Query> q = P::QueryOf(r, c);
         const Value* a = Arg(c, 0, u"records");
         // The last argument asks for all links to go, and it is true only when Arg found no
         // argument. A null that was found is passed on as a value with false, so it doesn't count
         // as a request to unlink everything.
         return Value::Number(
             RelationOf(*q, c).Detach(c, OwnerOf(*q), a ? *a : Value(), a == nullptr));
       }},
      {u"sync", u"records", u"Makes the links exactly these records: { attached, detached } keys.",
       u"map",
       [](const Value& r, CallContext& c) {
         Ref<Query> q = P::QueryOf(r, c);
         const Value* a = Arg(c, 0, u"records");
         // The final flag is all that separates ->sync() from ->toggle(). With 1 and 2 linked and
         // 2 and 3 given, ->sync() attaches 3 and detaches 1, so 2 and 3 remain; ->toggle()
         // attaches 3 and detaches 2, so 1 and 3 remain.
         return RelationOf(*q, c).Sync(c, OwnerOf(*q), a ? *a : Value(), false);
       }},
      {u"toggle", u"records",
       u"Links each of these records that isn't linked and unlinks each that is: { attached, "
       u"detached } keys.",
       u"map",
       [](const Value& r, CallContext& c) {
         Ref<Query> q = P::QueryOf(r, c);
         const Value* a = Arg(c, 0, u"records");
         return RelationOf(*q, c).Sync(c, OwnerOf(*q), a ? *a : Value(), true);
       }},
      {u"create", u"values...",
       u"Makes and saves a related record of the record this relation query belongs to.", u"any",
       [](const Value& r, CallContext& c) {
         Ref<Query> q = P::QueryOf(r, c);
         const Relation& relation = RelationOf(*q, c);
         Record& owner = OwnerOf(*q);
         auto values = ValuesOf(c, u"create", true);
         ModelInfo& target = *relation.TargetModel;
         // How the new record gets linked depends on where the link is stored: in a column of the
         // new record itself (HasOne, HasMany) or in a pivot row (ManyToMany). The other two kinds
         // leave the switch for the error below it.
         switch (relation.Kind) {
           case RelationKind::HasOne:
           case RelationKind::HasMany: {
             // The value of the owner that the new row will point at. It is null while the owner
             // is unsaved, and going on would insert a row that belongs to nobody.
             const Value link = relation.OwnerValue(owner);
             if (link.IsNull()) {
               throw WendrilException(u"This " + relation.OwnerModel->Name() +
                                          u" hasn't been saved, so ->" + relation.Name +
                                          u"()->create() has nothing to link to. Save it first.",
                                      u"Value");
             }
             std::vector<std::pair<std::u16string, Value>> linked;
             // Relations and their key fields are completed on first use, so ForeignKeys can be
             // searched only after this call.
             target.Ready();
             const Relation* back = nullptr;
             // Finds the target's own relation over the same column, if it declares one, because a
             // caller could set the link through that name as well as through the column.
             if (auto found = target.ForeignKeys.find(*relation.LinkColumn);
                 found != target.ForeignKeys.end()) {
               back = found->second;
             }
             for (auto& pair : values) {
               // Values for the link are dropped in both spellings, so the owner alone decides it.
               // With link column user_id and back relation user, creating through user 5 with
               // title: "x" and user_id: 9 ends as [(title, "x"), (user_id, 5)], and a given user:
               // would be dropped too.
               if (pair.first != *relation.LinkColumn && (!back || pair.first != back->Name)) {
                 linked.push_back(std::move(pair));
               }
             }
             linked.emplace_back(*relation.LinkColumn, link);
             Ref<Record> made = Records::Prepare(c, target, linked, false);
             Records::Save(c, *made);
             // What the owner holds under the relation's name was read before this row existed, so
             // it is removed. This comes after the save, so a save that throws leaves the owner as
             // it was.
             owner.Remove(relation.Name);
             return Value::Object(std::move(made));
           }
           case RelationKind::ManyToMany: {
             Ref<Record> made = Records::Prepare(c, target, values, true);
             // The record has to be saved before Attach, because a pivot row holds its key and an
             // unsaved record has none to give.
             Records::Save(c, *made);
             relation.Attach(c, owner, Value::Object(made));
             return Value::Object(std::move(made));
           }
           // These kinds are listed instead of covered by a default, so a compiler's switch
           // warning can point here when a new kind is added.
           case RelationKind::BelongsTo:
           case RelationKind::Through:
             break;
         }
         throw WendrilException(relation.Where() + u" " + relation.Describe() +
                                    u", so ->create() can't add to it. Create the " +
                                    target.Name() + u" and set its fields instead.",
                                u"Type");
       },
       true},
  };
  return rows;
}

// Methods called on the model type itself. A name in this table takes precedence over the query
// method of the same name when RegisterModels shares those with models: ->create() here makes a
// free-standing record, while the one in RelationRows needs an owner.
const std::vector<Row>& ModelRows() {
  static const std::vector<Row> rows = {
      {u"create", u"values...",
       u"Makes a record from the values and saves it; guarded fields are left out.", u"any",
       [](const Value& r, CallContext& c) {
         return Saved(c, ModelOfType(r, c), ValuesOf(c, u"create", true), true);
       },
       true},
      {u"all", u"", u"Reads every record.", u"list",
       [](const Value& r, CallContext& c) { return ModelOfType(r, c).NewQuery(c)->Get(c); }},
      {u"first_or_create", u"match: map, values?: map",
       u"The first record matching match, or a new one made from match and values and saved.",
       u"any", [](const Value& r, CallContext& c) { return FirstOrMake(r, c, true); }},
      {u"first_or_new", u"match: map, values?: map",
       u"The first record matching match, or a new unsaved one made from match and values.", u"any",
       [](const Value& r, CallContext& c) { return FirstOrMake(r, c, false); }},
      {u"update_or_create", u"match: map, values?: map",
       u"Updates the first record matching match with values, or makes and saves a new one.",
       u"any",
       [](const Value& r, CallContext& c) {
         ModelInfo& model = ModelOfType(r, c);
         // Both maps are read before the transaction begins, so a wrong argument fails without
         // opening one.
         const auto match = MapPairs(c, 0, u"match");
         const auto values = MapPairs(c, 1, u"values");
         // The lookup and the write that follows from it run in one transaction. The function
         // captures locals by reference and its result is returned directly, so it must finish
         // within this call.
         return model.DatabaseFor(c).InTransaction(
             &c.Owner,
             [&] {
               // As in FirstOrMake, an empty match would pick the table's first record, and here
               // that record would even be overwritten. It goes straight to making a new one.
               if (!match.empty()) {
                 Ref<Query> q = model.NewQuery(c);
                 Value found = q->And(q->Equalities(match, u"update_or_create"))->First(c);
                 if (Record* record = Core::AsRecord(found)) {
                   // With no values there is nothing to change, so the record that was found is
                   // returned without an update.
                   if (!values.empty()) Records::Update(c, *record, values);
                   return found;
                 }
               }
               return Saved(c, model, Merged(match, values), true);
             },
             0);
       }},
      {u"fake", u"values...",
       u"Makes and saves a record with made-up values for every required field not given "
       u"(and a fake for each required relation).",
       u"any",
       [](const Value& r, CallContext& c) {
         return Fakes::Make(c, ModelOfType(r, c), ValuesOf(c, u"fake", true), 0);
       },
       true},
      {u"fake_many", u"count, values...",
       u"Makes and saves this many fakes, each with the given values.", u"list",
       [](const Value& r, CallContext& c) {
         ModelInfo& model = ModelOfType(r, c);
         const Value* given = Arg(c, 0, u"count");
         const std::int64_t count = P::Count(given ? *given : Value(), u"->fake_many()'s count");
         std::vector<std::pair<std::u16string, Value>> values;
         // The first positional argument is the count, so the maps start at index 1. Each must be
         // a map, and several are allowed: fake_many(3, { a: 1 }, { b: 2 }) gives every fake both
         // a and b.
         for (std::size_t i = 1; i < c.Positional.size(); ++i) {
           const Value map = Core::Values::Unwrap(c.Positional[i]);
           if (!map.IsMap()) {
             throw WendrilException(
                 u"->fake_many() takes a count, then a map of values or names and values, not " +
                     Core::Values::Describe(c.Positional[i]) + u".",
                 u"Argument");
           }
           for (const auto& entry : map.As<Core::MapObject>()->Snapshot()) {
             values.emplace_back(Core::Values::ToStr(entry.Key), entry.Item);
           }
         }
         if (c.Named) {
           for (const auto& [name, value] : *c.Named) {
             // A named count was already read above and must not turn into a field value. Named
             // values go behind those from the maps, and a name given both ways is in the list
             // twice.
             if (name != u"count") values.emplace_back(name, value);
           }
         }
         std::vector<Value> made;
         // Each round gets the same list of given values and makes its own record. A count of zero
         // makes nothing and gives an empty list.
         for (std::int64_t i = 0; i < count; ++i) made.push_back(Fakes::Make(c, model, values, 0));
         return Value::Object(Core::ListObject::Make(std::move(made)));
       },
       true},
      {u"query", u"", u"A query of every record, to build on.", u"query",
       [](const Value& r, CallContext& c) { return Obj(ModelOfType(r, c).NewQuery(c)); }},
  };
  return rows;
}

// Hands back the receiver itself and not a copy, so that calls such as $post->touch()->load(tags)
// go on with the same record.
Value Self(Record& record) { return Value::Borrowed(&record); }

// Serves ->increment() and ->decrement(), which differ only in sign. A missing or null by counts
// as 1; ->decrement(stock, 3) adds -1 * 3 = -3, and a negative by turns the direction round.
// Errors carry the name that was called, since it is taken from the call.
Value Incremented(const Value& r, CallContext& c, double sign) {
  Record& record = RecordOf(r, c);
  const std::u16string method(c.Name);
  const Value* a = Arg(c, 0, u"column");
  const Value* by = Arg(c, 1, u"by");
  const double amount =
      by && !by->IsNull() ? Core::Values::ToNumber(*by, u"->" + method + u"() by") : 1;
  return Self(Records::Increment(c, record, P::Word(a ? *a : Value(), u"->" + method + u"()"),
                                 sign * amount, method));
}

// Methods called on a single record. Each function passes its receiver through RecordOf, and those
// that change the record in place return it through Self for chaining.
const std::vector<Row>& RecordRows() {
  static const std::vector<Row> rows = {
      {u"save", u"", u"Inserts the record, or updates its changed fields, with the model's hooks.",
       u"any",
       [](const Value& r, CallContext& c) { return Self(Records::Save(c, RecordOf(r, c))); }},
      {u"update", u"values...", u"Sets these fields and saves the record.", u"any",
       [](const Value& r, CallContext& c) {
         Record& record = RecordOf(r, c);
         return Self(Records::Update(c, record, ValuesOf(c, u"update", false)));
       },
       true},
      {u"delete", u"",
       u"Deletes the record (marks it deleted on a SoftDeletes model). True when it went.", u"bool",
       [](const Value& r, CallContext& c) {
         return Value::Boolean(Records::Delete(c, RecordOf(r, c), false));
       }},
      {u"force_delete", u"", u"Deletes the record's row for good.", u"bool",
       [](const Value& r, CallContext& c) {
         return Value::Boolean(Records::Delete(c, RecordOf(r, c), true));
       }},
      {u"restore", u"", u"Brings back a soft-deleted record.", u"any",
       [](const Value& r, CallContext& c) { return Self(Records::Restore(c, RecordOf(r, c))); }},
      {u"touch", u"", u"Sets updated_at to now and saves.", u"any",
       [](const Value& r, CallContext& c) { return Self(Records::Touch(c, RecordOf(r, c))); }},
      {u"fresh", u"", u"The record read again from its row, or null when the row is gone.", u"any",
       [](const Value& r, CallContext& c) { return Records::Fresh(c, RecordOf(r, c)); }},
      {u"dirty", u"", u"The names of the fields changed since the record was read or saved.",
       u"list",
       [](const Value& r, CallContext& c) {
         // RecordOf has to run before ModelInfo::Of(r) is dereferenced below, because it is what
         // rules out a null model.
         Record& record = RecordOf(r, c);
         std::vector<Value> names;
         for (const auto& name : Records::Dirty(*ModelInfo::Of(r), record)) {
           names.push_back(Value::Text(name));
         }
         return Value::Object(Core::ListObject::Make(std::move(names)));
       }},
      {u"is_dirty", u"field?",
       u"True when any field (or this one) changed since the record was read or saved.", u"bool",
       [](const Value& r, CallContext& c) {
         Record& record = RecordOf(r, c);
         const auto changed = Records::Dirty(*ModelInfo::Of(r), record);
         const Value* a = Arg(c, 0, u"field");
         // Without a field, one changed field is enough for true. With one, the name is just
         // searched for among the changed names, so a name the model doesn't have gives false and
         // not an error.
         if (!a || a->IsNull()) return Value::Boolean(!changed.empty());
         const std::u16string field = P::Word(*a, u"->is_dirty()");
         return Value::Boolean(std::find(changed.begin(), changed.end(), field) != changed.end());
       },
       true},
      {u"is_saved", u"", u"True when the record's row is in the database.", u"bool",
       [](const Value& r, CallContext& c) {
         const RecordState* state = Records::StateOf(RecordOf(r, c));
         // A record without any state counts as unsaved, so the pointer is tested before its flag
         // is read.
         return Value::Boolean(state && state->Saved);
       }},
      {u"is", u"other", u"True when the other record is the same row.", u"bool",
       [](const Value& r, CallContext& c) {
         const Value* a = Arg(c, 0, u"other");
         return Value::Boolean(Records::IsSame(RecordOf(r, c), a ? *a : Value()));
       }},
      {u"load", u"relations...", u"Loads these relations into the record; gives the record.",
       u"any",
       [](const Value& r, CallContext& c) {
         Record& record = RecordOf(r, c);
         // Passes a list of just this record to the loader, which works on several at a time.
         // RecordOf stands in its own statement above because the order in which arguments are
         // evaluated isn't fixed, and the model may be dereferenced only after that check.
         Relation::LoadPaths(c, *ModelInfo::Of(r), {&record}, Relations(c, u"load"));
         return Self(record);
       },
       true},
      {u"replicate", u"except?",
       u"An unsaved copy of the record without its key and timestamps; except names fields left "
       u"out (null, or their default).",
       u"any",
       [](const Value& r, CallContext& c) {
         Record& record = RecordOf(r, c);
         const Value* given = Arg(c, 0, u"except");
         std::vector<std::u16string> except;
         if (given && !given->IsNull()) {
           // The argument is wrapped in an array of one so that Flatten treats a single name and a
           // list alike: slug gives [slug], and [slug, title] gives both names.
           const Value items[] = {*given};
           for (const Value& item : Flatten(items)) {
             except.push_back(P::Word(item, u"->replicate()"));
           }
         }
         return Value::Object(Records::Replicate(c, record, except));
       },
       true},
      {u"increment", u"column, by?: number",
       u"Adds to a number field in the database (1 unless by is given) and reads it back.", u"any",
       [](const Value& r, CallContext& c) { return Incremented(r, c, 1); }, true},
      {u"decrement", u"column, by?: number",
       u"Takes from a number field in the database (1 unless by is given) and reads it back.",
       u"any", [](const Value& r, CallContext& c) { return Incremented(r, c, -1); }, true},
  };
  return rows;
}

// Gives the stored hash behind the value, or a Type error for anything else, so plain text is
// never taken for a hash.
const PasswordHash& HashOf(const Value& value) {
  if (const PasswordHash* hash = AsPasswordHash(value)) return *hash;
  throw WendrilException(
      u"This needs a stored password hash, not " + Core::Values::Describe(value) + u".", u"Type");
}

const std::vector<Row>& PasswordHashRows() {
  static const std::vector<Row> rows = {
      {u"verify", u"password", u"True when the password matches the stored hash.", u"bool",
       [](const Value& r, CallContext& c) {
         const Value* a = Arg(c, 0, u"password");
         return Value::Boolean(HashOf(r).Verify(a ? *a : Value()));
       }},
      {u"needs_rehash", u"algorithm?",
       u"True when the hash was made with other settings than the algorithm's current ones "
       u"(argon2id unless given): hash the password again at the next sign-in.",
       u"bool",
       [](const Value& r, CallContext& c) {
         const Value* a = Arg(c, 0, u"algorithm");
         // A null algorithm is treated like a missing one, so a setting that isn't filled in falls
         // back to argon2id.
         const std::u16string algorithm = a && !a->IsNull() ? Core::Values::ToStr(*a) : u"argon2id";
         return Value::Boolean(Core::PasswordValue::NeedsRehash(HashOf(r).Hash(), algorithm));
       }},
  };
  return rows;
}

// Runs when a `model` element is reached: Declare builds the record type, and this function puts
// it into the running scope under its own name.
Core::ElementResult ModelElement(Core::ElementRun& run) {
  Value type = ModelInfo::Declare(run);
  const Core::NameId name = Core::Names::Intern(Core::AsRecordType(type)->Name());
  // Only a constant in this same scope is a clash. A type of that name in an outer scope is
  // shadowed, and a name that isn't constant raises no error here. The test comes before the
  // declaration, so the earlier type stays in place when it fails.
  if (run.In.HasOwn(name) && run.In.IsConst(name)) {
    throw run.FailAt(
        run.Attribute(u"name"),
        u"A type named '" + Core::AsRecordType(type)->Name() + u"' is already declared.",
        u"Syntax");
  }
  run.Owner.KeepCaptured(run.In);
  // Declared as a constant, which is what makes the check above notice a second type of this name.
  // The name was interned earlier because the type is moved away here.
  run.In.Declare(name, std::move(type), true);
  return {};
}

// Source text in the language itself, registered below as timestamps.wendril. The mixin has no
// fields of its own; its timestamps setting is what brings the columns to models that extend it.
// The import is there because the `model` element comes from this package.
constexpr std::u16string_view kTimestamps =
    u"import Wendril.Data\n\n"
    u"/// Adds created_at and updated_at to a model. Both are set when a record is\n"
    u"/// first saved, and updated_at changes every time it is saved again.\n"
    u"model Timestamps(mixin, timestamps)\n";

// Built like the Timestamps source: a mixin without fields whose soft_deletes setting does the
// work.
constexpr std::u16string_view kSoftDeletes =
    u"import Wendril.Data\n\n"
    u"/// Adds deleted_at to a model: ->delete() sets it instead of removing the row,\n"
    u"/// and queries leave those records out. ->with_trashed() keeps them,\n"
    u"/// ->restore() brings one back and ->force_delete() removes it for good.\n"
    u"model SoftDeletes(mixin, soft_deletes)\n";

}  // namespace

// Registers the `model` element, the two mixin sources and then the method tables by the kind of
// receiver they serve. The tables for models come last because what they share with queries
// depends on what ModelRows already has.
void DataPackage::RegisterModels(Core::PackageBuilder& builder) {
  using Syntax::AttributeInfo;
  using Syntax::AttributeKind;
  Syntax::ElementInfo model;
  model.Name = u"model";
  model.Description =
      u"Declares a model: a record type whose records are rows of a database table, with its "
      u"fields, relations (fields whose type is another model), hooks and scopes.";
  model.Content = Syntax::ContentKind::Statements;
  // Most attributes are of the String kind, including switches such as timestamps and mixin, so
  // their values arrive as text and are given a meaning only when the element is declared.
  auto text = [](const char16_t* name, const char16_t* help) {
    return AttributeInfo(name, AttributeKind::String, help);
  };
  model.Attributes = {
      AttributeInfo(u"name", AttributeKind::DeclareVariable, u"The model's name.", true),
      AttributeInfo(u"with", AttributeKind::BaseTypes,
                    u"The models, mixins and record types it extends."),
      AttributeInfo(u"fields", AttributeKind::Fields, u"The fields, in one text."),
      text(u"table", u"The table. Default: the plural of the name in snake case."),
      text(u"connection", u"The database connection, from database.connections in your config."),
      text(u"key", u"The key field. Default: id, a number the database gives."),
      text(u"timestamps", u"Adds created_at and updated_at (use the Timestamps mixin)."),
      text(u"soft_deletes", u"Adds deleted_at (use the SoftDeletes mixin)."),
      text(u"unique", u"Fields, or groups of fields, whose values no two records share."),
      text(u"index", u"Fields, or groups of fields, the table is indexed by."),
      text(u"hidden", u"Fields left out of JSON."),
      text(u"guarded", u"Fields ->create() and ->update() don't set from a form."),
      text(u"mixin", u"A mixin: fields, settings and methods for models to extend; no table."),
      text(u"auto_create", u"Makes the table on first use when it is missing."),
      text(u"extra", u"What happens to fields the model lacks: drop, keep or error."),
      text(u"description", u"What the model is for.")};
  builder.Element(std::move(model), &ModelElement);
  builder.Source(u"timestamps.wendril", kTimestamps, false);
  builder.Source(u"soft-deletes.wendril", kSoftDeletes, false);

  AddRows(builder, u"query", RelationRows());
  AddRows(builder, u"record", RecordRows());
  AddRows(builder, u"model", ModelRows());
  AddRows(builder, u"password_hash", PasswordHashRows());
  // Collects the query methods that also work on a model type, so that Post->with(author) needs no
  // ->query() before it. Rows are copied, which leaves the static tables unchanged.
  std::vector<Row> shared;
  for (const auto* rows : {&QueryRows(), &RelationRows()}) {
    for (const Row& row : *rows) {
      bool own = false;
      // Leaves out names that ModelRows has, such as create; otherwise the name would be
      // registered twice for models, once with a function that needs an owning record.
      for (const Row& model_row : ModelRows())
        own = own || std::u16string_view(model_row.Name) == row.Name;
      // These four change the links of one record, and a model type has no such record, so
      // offering them there could only lead to the error in RelationOf.
      for (std::u16string_view pivot : {u"attach", u"detach", u"sync", u"toggle"}) {
        own = own || pivot == row.Name;
      }
      if (!own) shared.push_back(row);
    }
  }
  AddRows(builder, u"model", shared);
}

}  // namespace Wendril::Data
