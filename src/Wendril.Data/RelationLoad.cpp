// Reading related rows: a relation's base query, the condition over many owners, the query of
// one record's related rows, eager loading in one statement per step (two for pivot and
// through relations), and the correlated subqueries of ->with_count() and of relations read
// inside lambda conditions.
#include <algorithm>
#include <set>
#include <unordered_map>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/Database.h"
#include "Wendril.Data/Dialect.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Data/Query.h"
#include "Wendril.Data/Relation.h"
#include "Wendril.Data/Rows.h"
#include "Wendril.Data/SqlWriter.h"

namespace Wendril::Data {

using Core::Record;
using Core::Value;
using Core::WendrilException;

namespace {

// Values by their text form, the first of each kept, in the order met.
std::vector<Value> Distinct(const std::vector<Value>& values) {
  // Two values count as the same when their text forms match, so 3, null, 5, 3 gives 3, 5. The
  // null check comes first: a null link leads to no row and takes up no place in an IN list.
  std::set<std::u16string> seen;
  std::vector<Value> out;
  for (const Value& value : values) {
    if (value.IsNull()) continue;
    if (seen.insert(Core::Values::ToStr(value)).second) out.push_back(value);
  }
  return out;
}

// The servers take at most 65,535 parameters a statement: a longer IN list is read in parts,
// leaving room for the parameters a scope or a ->with() function adds.
constexpr std::size_t kMostInList = 30000;

// Each part is a half-open range of at most `kMostInList` values, in their first order: 70,000
// values give parts of 30,000, 30,000 and 10,000. An empty list gives no parts, so a loop over
// them runs no statement.
std::vector<std::vector<Value>> InParts(const std::vector<Value>& values) {
  std::vector<std::vector<Value>> parts;
  for (std::size_t at = 0; at < values.size(); at += kMostInList) {
    const std::size_t end = std::min(values.size(), at + kMostInList);
    parts.emplace_back(values.begin() + static_cast<std::ptrdiff_t>(at),
                       values.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return parts;
}

// A field the record doesn't have leaves `value` null, so callers see a missing field and a null
// one alike.
Value Entry(const Record& record, std::u16string_view name) {
  Value value;
  record.TryGet(name, value);
  return Core::Values::Unwrap(value);
}

// True for the rows that are still live: `deleted_at IS NULL` keeps a row until it is
// soft-deleted. Give the alias when more than one table of the statement could have the column.
SqlNode SoftDeleted(ModelInfo& model, const std::optional<std::u16string>& alias) {
  return Sql::Un(u"IS NULL", Sql::Col(u"deleted_at", model.ColumnNamed(u"deleted_at"), alias));
}

}  // namespace

// The cast relies on `ApplyScope` giving back a query. Without a scope the new query goes out
// unchanged.
Ref<Query> Relation::Base(Core::CallContext& call) const {
  Ref<Query> query = TargetModel->NewQuery(call);
  if (!ScopeName) return query;
  Value scoped = TargetModel->ApplyScope(call, Value::Object(query), *ScopeName, {}, nullptr);
  return Ref<Query>(static_cast<Query*>(scoped.Object()));
}

// The values must be what `OwnerValue` gives for this kind: the owner's link column for a
// belongs-to, the owner's key otherwise. The condition's columns carry no alias, so it fits a
// statement that reads from the target table itself; `Subquery` builds its own aliased form.
SqlNode Relation::Condition(Core::CallContext&, const std::vector<Value>& values) const {
  switch (Kind) {
    case RelationKind::BelongsTo:
      // The owner holds the link here, so its values are keys of the target.
      return In(TargetModel->KeyColumn(), values);
    case RelationKind::HasOne:
    case RelationKind::HasMany:
      // The target holds the link here, so the values are owner keys looked up in the target's
      // link column.
      return In(TargetModel->Need(*LinkColumn, u""), values);
    case RelationKind::ManyToMany: {
      // The target's key is sought among the pivot's target column, for pivot rows whose owner
      // column is in the values. Using IN rather than a join keeps a target from coming back twice
      // when several owners link to it.
      auto sub = std::make_shared<SqlSubquery>();
      sub->SelectExpr = Sql::Col(*PivotTargetName, PivotTargetColumn());
      sub->Table = *Pivot;
      sub->Where = In(PivotOwnerColumn(), values);
      return Sql::Bin(u"IN", Sql::Col(TargetModel->Key, TargetModel->KeyColumn()), sub);
    }
    case RelationKind::Through: {
      const Relation* via = Via();
      const Relation* next = Next();
      // The link takes two steps: `via` stores the owner's key in the middle table, and `next`
      // stores the middle's key in the target table. The subquery picks the middle keys of the
      // owners, and the target's link column must be among them.
      ModelInfo& middle = *via->TargetModel;
      auto sub = std::make_shared<SqlSubquery>();
      sub->SelectExpr = Sql::Col(middle.Key, middle.KeyColumn());
      sub->Table = *middle.Table;
      sub->Where = In(middle.Need(*via->LinkColumn, u""), values);
      // A soft-deleted middle row no longer connects its owner to anything; `Load` and `Subquery`
      // keep the same rule.
      if (middle.SoftDeletes) sub->Where = Sql::And(sub->Where, SoftDeleted(middle, std::nullopt));
      return Sql::Bin(u"IN", Sql::Col(*next->LinkColumn, TargetModel->Need(*next->LinkColumn, u"")),
                      sub);
    }
  }
  return nullptr;
}

Ref<Query> Relation::For(Core::CallContext& call, Record& record) const {
  // An owner without a link value, such as a post whose author is null, passes an empty list on to
  // `Condition` rather than a null to compare with.
  const Value owner = OwnerValue(record);
  std::vector<Value> values;
  if (!owner.IsNull()) values.push_back(owner);
  Ref<Query> query = Base(call)->And(Condition(call, values));
  // Conditions added later stay inside the relation.
  query->Pinned = query->Where;
  // This follows the pinning above, which has to come after `Base` and `Condition` are joined so
  // that it covers both the scope and the link.
  query->Own = nullptr;
  query->OwnerRelation = this;
  query->OwnerRecord = Value::Borrowed(&record);
  return query;
}

std::vector<Value> Relation::Related(Core::CallContext& call, const SqlNode& condition,
                                     const Value& function) const {
  // The function receives the scoped query before the link condition is on it. The condition is
  // added to whatever query comes back, so it holds even if the function returns another one.
  // `Load` calls this once for each part of a long list, so the function can run several times for
  // one relation.
  Ref<Query> query = Base(call);
  if (!function.IsNull()) {
    const Value given[] = {Value::Object(query)};
    Value changed = call.Owner.Call(function, given, nullptr, call.CallScope, call.CallModule);
    // The cast gives null for anything that isn't a query, including a function that returns
    // nothing, and that becomes the `Type` error.
    auto* shaped = dynamic_cast<Query*>(changed.Object());
    if (!shaped) {
      throw WendrilException(
          u"The function given to ->with(" + Name + u": ...) must return the query.", u"Type");
    }
    // The new reference keeps the function's query alive once `changed` goes out of scope.
    query = Ref<Query>(shaped);
  }
  Value rows = query->And(condition)->Get(call);
  return rows.As<Core::ListObject>()->Snapshot();
}

void Relation::Load(Core::CallContext& call, const std::vector<Record*>& records,
                    const Value& function) const {
  // `owners` runs parallel to `records`, nulls included, so that the last loop can find each
  // record's group by index. The statements use the distinct values instead: posts with author ids
  // 1, 1, 2 ask for users 1 and 2 only.
  std::vector<Value> owners;
  owners.reserve(records.size());
  for (Record* record : records) owners.push_back(OwnerValue(*record));
  const std::vector<Value> values = Distinct(owners);
  std::unordered_map<std::u16string, std::vector<Value>> groups;
  // No owner values: nothing to read, and no statement runs.
  if (!values.empty()) {
    switch (Kind) {
      case RelationKind::BelongsTo:
      case RelationKind::HasOne:
      case RelationKind::HasMany: {
        // The field of the related row that holds the owner's value: its own key for a belongs-to,
        // its link column when the target stores the link. The groups are keyed by this field's
        // text, and the last loop looks them up by the text of the owner value.
        const std::u16string& by = Kind == RelationKind::BelongsTo ? TargetModel->Key : *LinkColumn;
        for (const std::vector<Value>& part : InParts(values)) {
          for (const Value& related : Related(call, Condition(call, part), function)) {
            groups[Core::Values::ToStr(Entry(*Core::AsRecord(related), by))].push_back(related);
          }
        }
        break;
      }
      case RelationKind::ManyToMany: {
        Database& db = OwnerModel->DatabaseFor(call);
        // The pivot rows are read first, as owner and target keys, and the targets after them.
        // Both columns are read through their pivot column types, so their texts can be matched
        // with the keys of the records.
        std::vector<std::pair<Value, Value>> links;
        std::vector<Value> targets;
        for (const std::vector<Value>& part : InParts(values)) {
          SqlWriter writer(db.Kind());
          // The owner column must stay first and the target column second, because the rows are
          // read by position below.
          writer.Text(u"SELECT ")
              .Name(*PivotOwnerName)
              .Text(u", ")
              .Name(*PivotTargetName)
              .Text(u" FROM ")
              .Name(*Pivot)
              .Text(u" WHERE ")
              .Expr(In(PivotOwnerColumn(), part), false);
          DbResult pairs = db.Rows(&call.Owner, writer.Build(), *Pivot);
          for (const auto& row : pairs.Rows) {
            links.emplace_back(Rows::ReadColumn(row[0], PivotOwnerColumn().get()),
                               Rows::ReadColumn(row[1], PivotTargetColumn().get()));
            targets.push_back(links.back().second);
          }
        }
        // Leaves the switch with no groups; the loop at the end still sets the field on every
        // record.
        if (links.empty()) break;
        // A target linked to several owners is read once, then shared between their groups.
        std::unordered_map<std::u16string, Value> by_key;
        for (const std::vector<Value>& part : InParts(Distinct(targets))) {
          for (const Value& related : Related(call, In(TargetModel->KeyColumn(), part), function)) {
            by_key.emplace(Core::Values::ToStr(Entry(*Core::AsRecord(related), TargetModel->Key)),
                           related);
          }
        }
        // A target that the scope or the function left out isn't in `by_key`, and its link is
        // passed over. With links (1, 7), (1, 9), (2, 7) and target 9 filtered out, owners 1 and 2
        // each get target 7. The groups follow the order of the pivot rows.
        for (const auto& [owner, target] : links) {
          auto found = by_key.find(Core::Values::ToStr(target));
          if (found != by_key.end()) groups[Core::Values::ToStr(owner)].push_back(found->second);
        }
        break;
      }
      case RelationKind::Through: {
        const Relation* via = Via();
        const Relation* next = Next();
        ModelInfo& middle = *via->TargetModel;
        // The first statement reads the middle table, so it runs on the middle model's database.
        Database& db = middle.DatabaseFor(call);
        // From a middle row's key to its owner's value. The related rows only name their middle
        // row, so this map is what leads them back: if post 5 belongs to user 1, a comment with
        // post 5 in its link column lands in the group of user 1.
        std::unordered_map<std::u16string, Value> owner_of;
        std::vector<Value> middles;
        for (const std::vector<Value>& part : InParts(values)) {
          SqlWriter writer(db.Kind());
          writer.Text(u"SELECT ")
              .Name(middle.Key)
              .Text(u", ")
              .Name(*via->LinkColumn)
              .Text(u" FROM ")
              .Name(*middle.Table)
              .Text(u" WHERE ")
              .Expr(In(middle.Need(*via->LinkColumn, u""), part), false);
          // The same rule as in `Condition`: what hangs on a soft-deleted middle row isn't loaded.
          if (middle.SoftDeletes) writer.Text(u" AND ").Name(u"deleted_at").Text(u" IS NULL");
          DbResult pairs = db.Rows(&call.Owner, writer.Build(), *middle.Table);
          for (const auto& row : pairs.Rows) {
            Value key = Rows::ReadColumn(row[0], middle.KeyColumn().get());
            Value owner = Rows::ReadColumn(row[1], middle.Need(*via->LinkColumn, u"").get());
            owner_of.emplace(Core::Values::ToStr(key), owner);
            // The keys need no `Distinct`: a middle row has one link value, and that value is in
            // just one part, so the row is read once.
            middles.push_back(key);
          }
        }
        // No middle rows means no related rows, so the second statement is skipped.
        if (middles.empty()) break;
        for (const std::vector<Value>& part : InParts(middles)) {
          for (const Value& related :
               Related(call, In(TargetModel->Need(*next->LinkColumn, u""), part), function)) {
            // The related row's link column holds a middle key, not an owner value, so it takes
            // two lookups to reach the group.
            auto found = owner_of.find(
                Core::Values::ToStr(Entry(*Core::AsRecord(related), *next->LinkColumn)));
            if (found != owner_of.end()) {
              groups[Core::Values::ToStr(found->second)].push_back(related);
            }
          }
        }
        break;
      }
    }
  }
  const bool many = ToMany();
  // Every record gets the field, even when nothing was found: an empty list for a to-many
  // relation, null otherwise. `LoadPaths` depends on this, as it takes the presence of the field
  // to mean that the relation is loaded.
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::vector<Value>* group = nullptr;
    // Null values were left out of the statements, so such a record goes straight to the empty
    // result.
    if (!owners[i].IsNull()) {
      auto found = groups.find(Core::Values::ToStr(owners[i]));
      if (found != groups.end()) group = &found->second;
    }
    if (many) {
      // Each record gets a list object of its own, though records with the same owner value hold
      // the same related records in it.
      records[i]->Set(Name,
                      Value::Object(Core::ListObject::Make(group ? *group : std::vector<Value>{})));
    } else {
      // When several rows match a to-one relation, the first one read is used.
      records[i]->Set(Name, group && !group->empty() ? group->front() : Value());
    }
  }
}

void Relation::LoadPaths(Core::CallContext& call, ModelInfo& model,
                         const std::vector<Record*>& records,
                         const std::vector<std::pair<std::u16string, Value>>& loads) {
  // Each path starts again from the given records and goes down one relation at a time, the
  // records reached by one step being the owners of the next. Earlier steps are found already
  // loaded, so `author.posts` followed by `author.tags` reads the authors once.
  for (const auto& [path, function] : loads) {
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    // Splits at the dots: `author.posts` gives `author` and `posts`, and a path without a dot
    // gives itself. The loop ends at the break, after the piece that follows the last dot.
    for (std::size_t dot = path.find(u'.');; dot = path.find(u'.', start)) {
      parts.push_back(path.substr(start, dot == std::u16string::npos ? dot : dot - start));
      if (dot == std::u16string::npos) break;
      start = dot + 1;
    }
    std::vector<Record*> current = records;
    // `current` and `next` are raw pointers. These references keep the reached records alive for
    // the whole path, whatever happens to the fields they were read from.
    std::vector<Ref<Record>> held;
    ModelInfo* at = &model;
    // The walk stops once a step reaches no records, so the names after it aren't looked up.
    for (std::size_t p = 0; p < parts.size() && !current.empty(); ++p) {
      const Relation& relation = at->NeedRelation(parts[p], u" for ->with()");
      const bool last = p + 1 == parts.size();
      std::vector<Record*> load;
      for (Record* record : current) {
        // The last step loads even if the field is there, since the function given now may ask for
        // other rows. A step on the way is only a passage, and what is already loaded serves.
        if (last || !record->Contains(relation.Name)) load.push_back(record);
      }
      // The function belongs to the last name of the path; the steps before it load without one.
      if (!load.empty()) relation.Load(call, load, last ? function : Value());
      std::vector<Record*> next;
      // Many records can reach the same one, as posts do with a shared author. Each is taken once,
      // by identity, so the next step doesn't load into it again.
      std::set<const Record*> seen;
      for (Record* record : current) {
        const Value value = Entry(*record, relation.Name);
        auto reach = [&](const Value& item) {
          Record* reached = Core::AsRecord(item);
          // A to-one relation with no row gives null, which is no record and ends the walk for
          // that owner.
          if (reached && seen.insert(reached).second) {
            held.emplace_back(reached);
            next.push_back(reached);
          }
        };
        if (value.IsList()) {
          for (const Value& item : value.As<Core::ListObject>()->Snapshot()) reach(item);
        } else {
          reach(value);
        }
      }
      current = std::move(next);
      at = relation.TargetModel;
    }
  }
}

SqlNode Relation::Qualify(const SqlNode& node, const std::u16string& alias,
                          const std::u16string& table) {
  // The tree is never changed in place: nodes can be shared with the query they came from, so each
  // case builds new ones around the qualified children. A missing condition stays missing.
  if (!node) return node;
  switch (node->Kind) {
    case SqlKind::Column: {
      const auto& c = static_cast<const SqlColumn&>(*node);
      // A column under another alias belongs to another table and is kept. With table `posts` and
      // alias `wd_posts`, both `title` and `posts.title` become `wd_posts.title`, while `p.title`
      // stays as it is.
      if (c.Alias && *c.Alias != table) return node;
      return Sql::Col(c.Name, c.Described, alias);
    }
    case SqlKind::Binary: {
      const auto& b = static_cast<const SqlBinary&>(*node);
      return Sql::Bin(b.Op, Qualify(b.Left, alias, table), Qualify(b.Right, alias, table));
    }
    case SqlKind::Unary: {
      const auto& u = static_cast<const SqlUnary&>(*node);
      return Sql::Un(u.Op, Qualify(u.Operand, alias, table));
    }
    case SqlKind::Call: {
      const auto& c = static_cast<const SqlCall&>(*node);
      std::vector<SqlNode> args;
      for (const SqlNode& arg : c.Args) args.push_back(Qualify(arg, alias, table));
      return Sql::Fn(c.Name, std::move(args));
    }
    case SqlKind::List: {
      const auto& l = static_cast<const SqlList&>(*node);
      std::vector<SqlNode> items;
      for (const SqlNode& item : l.Items) items.push_back(Qualify(item, alias, table));
      return std::make_shared<SqlList>(std::move(items));
    }
    case SqlKind::Match: {
      const auto& m = static_cast<const SqlMatch&>(*node);
      // Only the subject is an expression that can hold columns; the pattern and flags are carried
      // over.
      return std::make_shared<SqlMatch>(Qualify(m.Subject, alias, table), m.Pattern, m.Flags);
    }
    case SqlKind::Case: {
      const auto& c = static_cast<const SqlCase&>(*node);
      return std::make_shared<SqlCase>(Qualify(c.When, alias, table), Qualify(c.Then, alias, table),
                                       Qualify(c.Else, alias, table));
    }
    case SqlKind::Subquery: {
      auto copy = std::make_shared<SqlSubquery>(static_cast<const SqlSubquery&>(*node));
      copy->Where = Qualify(copy->Where, alias, table);
      copy->SelectExpr = Qualify(copy->SelectExpr, alias, table);
      return copy;
    }
    case SqlKind::Value:
    case SqlKind::Raw:
      // These are returned as they are, so a column named inside raw SQL text keeps the name it
      // was written with.
      return node;
  }
  return node;
}

std::shared_ptr<SqlSubquery> Relation::Subquery(Core::CallContext& call,
                                                const std::u16string& outer,
                                                const std::u16string& alias,
                                                const SubqueryParts& parts) const {
  // The condition is built in layers: the link to the outer row, the soft-delete checks, the scope
  // or base query, then the caller's extra condition. Every column gets an alias, because the
  // target can be the same table as `outer`, as when a model relates to itself.
  auto sub = std::make_shared<SqlSubquery>();
  sub->Select = parts.Select;
  sub->SelectExpr = parts.SelectExpr;
  sub->Described = parts.Described;
  sub->Table = *TargetModel->Table;
  sub->Alias = alias;
  sub->Limit = parts.Limit;
  SqlNode where;
  switch (Kind) {
    case RelationKind::BelongsTo:
      where = Sql::Bin(u"=", Sql::Col(TargetModel->Key, TargetModel->KeyColumn(), alias),
                       Sql::Col(*LinkColumn, OwnerModel->ColumnNamed(*LinkColumn), outer));
      break;
    case RelationKind::HasOne:
    case RelationKind::HasMany:
      where = Sql::Bin(u"=", Sql::Col(*LinkColumn, TargetModel->ColumnNamed(*LinkColumn), alias),
                       Sql::Col(OwnerModel->Key, OwnerModel->KeyColumn(), outer));
      break;
    case RelationKind::ManyToMany: {
      // The joined table's alias is derived from the subquery's, so `wd_tags` gives `wd_tags_p`.
      // The pivot row ties the two sides together: its target column to the related row, its owner
      // column to the outer row.
      const std::u16string pivot = alias + u"_p";
      sub->Joins.push_back(
          SqlJoin{*Pivot, pivot,
                  Sql::Bin(u"=", Sql::Col(*PivotTargetName, PivotTargetColumn(), pivot),
                           Sql::Col(TargetModel->Key, TargetModel->KeyColumn(), alias))});
      where = Sql::Bin(u"=", Sql::Col(*PivotOwnerName, PivotOwnerColumn(), pivot),
                       Sql::Col(OwnerModel->Key, OwnerModel->KeyColumn(), outer));
      break;
    }
    case RelationKind::Through: {
      const Relation* via = Via();
      const Relation* next = Next();
      ModelInfo& middle = *via->TargetModel;
      const std::u16string middle_alias = alias + u"_v";
      // The join goes from the related row to its middle row, and the condition below goes from
      // the middle row to the outer one.
      sub->Joins.push_back(SqlJoin{
          *middle.Table, middle_alias,
          Sql::Bin(u"=",
                   Sql::Col(*next->LinkColumn, TargetModel->ColumnNamed(*next->LinkColumn), alias),
                   Sql::Col(middle.Key, middle.KeyColumn(), middle_alias))});
      where = Sql::Bin(
          u"=", Sql::Col(*via->LinkColumn, middle.ColumnNamed(*via->LinkColumn), middle_alias),
          Sql::Col(OwnerModel->Key, OwnerModel->KeyColumn(), outer));
      if (middle.SoftDeletes) where = Sql::And(where, SoftDeleted(middle, middle_alias));
      break;
    }
  }
  // No query runs for the related rows themselves here, so their soft-delete check is written into
  // the condition.
  if (TargetModel->SoftDeletes) where = Sql::And(where, SoftDeleted(*TargetModel, alias));
  Ref<Query> base = parts.BaseQuery;
  // The scope is added only without a base query. `CountSubquery` hands its function a query from
  // `Base`, which has the scope already.
  if (!base && ScopeName) base = Base(call);
  // Only the conditions of the base query are used. They were written for the target table by
  // itself, so their columns are moved under the subquery's alias.
  if (base && base->Where) where = Sql::And(where, Qualify(base->Where, alias, sub->Table));
  // `Extra` isn't qualified here, so a caller that passes one must have put its columns under the
  // right aliases. It may also be null.
  sub->Where = Sql::And(where, parts.Extra);
  return sub;
}

SqlNode Relation::CountSubquery(Core::CallContext& call, std::u16string_view outer_table,
                                const Value& function) const {
  // For users with posts linked by `author_id`, this gives a COUNT(*) over `posts` as `wd_posts`,
  // where `wd_posts.author_id` equals the outer row's key. An outer row with no related rows
  // counts 0.
  SubqueryParts parts;
  parts.Select = u"COUNT(*)";
  if (!function.IsNull()) {
    // The function may narrow the scoped query or return another one; `Subquery` then takes its
    // conditions in place of the scope.
    const Value given[] = {Value::Object(Base(call))};
    Value changed = call.Owner.Call(function, given, nullptr, call.CallScope, call.CallModule);
    auto* shaped = dynamic_cast<Query*>(changed.Object());
    if (!shaped) {
      throw WendrilException(
          u"The function given to ->with_count(" + Name + u": ...) must return the query.",
          u"Type");
    }
    parts.BaseQuery = Ref<Query>(shaped);
  }
  return Subquery(call, std::u16string(outer_table), u"wd_" + Name, parts);
}

}  // namespace Wendril::Data
