// The links of a many-to-many relation for one owner record: attach, detach, sync and toggle,
// as rows of the pivot table.
#include <set>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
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

using Core::Record;
using Core::Value;
using Core::WendrilException;

// Must come first in every pivot write: the pivot's names are optionals that the statements read
// without checking.
void Relation::NeedPivot(std::u16string_view method) const {
  if (Kind == RelationKind::ManyToMany) return;
  std::u16string message = u"->" + std::u16string(method) +
                           u"() links records through a pivot table, and " + Where() + u" " +
                           Describe() + u".";
  // For these kinds the link is a column of the target, so the message can point to the way that
  // works.
  if (Kind == RelationKind::HasOne || Kind == RelationKind::HasMany) {
    message += u" Set the " + TargetModel->Name() + u"'s field instead, or use ->" + Name +
               u"()->create(...).";
  }
  throw WendrilException(message, u"Type");
}

Value Relation::SavedKey(const Record& record, std::u16string_view method) const {
  Value key;
  // A missing key and a null one both mean that the record has no row yet, so a pivot row would
  // have nothing to refer to.
  if (record.TryGet(OwnerModel->Key, key) && !Core::Values::Unwrap(key).IsNull()) {
    return Core::Values::Unwrap(key);
  }
  throw WendrilException(u"This " + OwnerModel->Name() + u" hasn't been saved, so ->" + Name +
                             u"()->" + std::u16string(method) +
                             u"() has nothing to link to. Save it first.",
                         u"Value");
}

std::vector<Value> Relation::KeysOf(Core::CallContext& call, const Value& values,
                                    std::u16string_view method) const {
  // Takes a single value, a record or lists nested to any depth, and gives the distinct target
  // keys in the order they were written. Nulls are skipped, so a null argument gives no keys.
  std::vector<Value> keys;
  std::set<std::u16string> seen;
  const std::u16string m(method);
  // Depth first over nested lists, with an explicit stack.
  std::vector<Value> pending{values};
  while (!pending.empty()) {
    // A copy, because `pop_back` destroys the element it was read from.
    const Value value = Core::Values::Unwrap(pending.back());
    pending.pop_back();
    if (value.IsNull()) continue;
    if (value.IsList()) {
      const auto items = value.As<Core::ListObject>()->Snapshot();
      // Pushed in reverse, so that the first item is the next one popped: [1, [2, 3], 4] gives 1,
      // 2, 3, 4.
      for (auto it = items.rbegin(); it != items.rend(); ++it) pending.push_back(*it);
      continue;
    }
    Value key = value;
    if (const Record* record = Core::AsRecord(value)) {
      // The record must be of the target model itself; the key of another model's record could
      // match an unrelated row.
      if (ModelInfo::OfType(record->Type()) != TargetModel) {
        throw WendrilException(Where() + u" links " + TargetModel->Name() + u" records, so ->" + m +
                                   u"() can't take a " + record->Type().Name() + u".",
                               u"Type");
      }
      if (!record->TryGet(TargetModel->Key, key) || Core::Values::Unwrap(key).IsNull()) {
        throw WendrilException(u"->" + m + u"() was given a " + TargetModel->Name() +
                                   u" that hasn't been saved. Save it first, so it has a " +
                                   TargetModel->Key + u".",
                               u"Value");
      }
      key = Core::Values::Unwrap(key);
    } else {
      // A bare value is taken as a key and converted as the target's key field, so that its text
      // can be compared with the keys read from the pivot.
      key = Records::Convert(call, *TargetModel, TargetModel->Key, value);
    }
    // A record and its bare key count as one target.
    if (seen.insert(Core::Values::ToStr(key)).second) keys.push_back(key);
  }
  return keys;
}

std::vector<Value> Relation::Linked(Core::CallContext& call, const Value& owner_key) const {
  // Reads the pivot table alone, so a link counts even when the target's scope would hide the
  // record.
  Database& db = OwnerModel->DatabaseFor(call);
  SqlWriter writer(db.Kind());
  writer.Text(u"SELECT ")
      .Name(*PivotTargetName)
      .Text(u" FROM ")
      .Name(*Pivot)
      .Text(u" WHERE ")
      .Name(*PivotOwnerName)
      .Text(u" = ")
      .Expr(Sql::Val(owner_key, PivotOwnerColumn()), false);
  std::vector<Value> keys;
  for (const auto& row : db.Rows(&call.Owner, writer.Build(), *Pivot).Rows) {
    keys.push_back(Rows::ReadColumn(row[0], PivotTargetColumn().get()));
  }
  return keys;
}

double Relation::Attach(Core::CallContext& call, Record& owner, const Value& targets) const {
  NeedPivot(u"attach");
  const Value owner_key = SavedKey(owner, u"attach");
  Database& db = OwnerModel->DatabaseFor(call);
  std::set<std::u16string> linked;
  // The existing links are read first, so that attaching a linked target again adds no second
  // pivot row and isn't counted.
  for (const Value& key : Linked(call, owner_key)) linked.insert(Core::Values::ToStr(key));
  double count = 0;
  // All the targets are resolved before the first insert, so a wrong or unsaved one raises its
  // error with no row written. The inserts are separate statements; `Sync` puts them in a
  // transaction.
  for (const Value& key : KeysOf(call, targets, u"attach")) {
    if (linked.count(Core::Values::ToStr(key))) continue;
    const std::vector<std::pair<std::u16string, SqlNode>> pairs{
        {*PivotOwnerName, Sql::Val(owner_key, PivotOwnerColumn())},
        {*PivotTargetName, Sql::Val(key, PivotTargetColumn())}};
    db.Execute(&call.Owner, Query::InsertStatement(db.Kind(), *Pivot, pairs, std::nullopt), *Pivot);
    ++count;
  }
  // The loaded list no longer matches the pivot, so the field is dropped and the relation can be
  // read afresh.
  owner.Remove(Name);
  return count;
}

double Relation::Detach(Core::CallContext& call, Record& owner, const Value& targets,
                        bool all) const {
  NeedPivot(u"detach");
  const Value owner_key = SavedKey(owner, u"detach");
  Database& db = OwnerModel->DatabaseFor(call);
  SqlWriter writer(db.Kind());
  writer.Text(u"DELETE FROM ")
      .Name(*Pivot)
      .Text(u" WHERE ")
      .Name(*PivotOwnerName)
      .Text(u" = ")
      .Expr(Sql::Val(owner_key, PivotOwnerColumn()), false);
  // With `all`, the owner's condition stands alone and `targets` isn't looked at. Otherwise the
  // delete is narrowed to the given keys.
  if (!all) {
    writer.Text(u" AND ").Expr(In(PivotTargetColumn(), KeysOf(call, targets, u"detach")), true);
  }
  // Counts the rows deleted, so targets that weren't linked add nothing.
  const std::int64_t removed = db.Execute(&call.Owner, writer.Build(), *Pivot);
  owner.Remove(Name);
  return static_cast<double>(removed);
}

Value Relation::Sync(Core::CallContext& call, Record& owner, const Value& targets,
                     bool toggle) const {
  const std::u16string_view method = toggle ? u"toggle" : u"sync";
  NeedPivot(method);
  const Value owner_key = SavedKey(owner, method);
  // Both sides are compared by text. With 1, 2, 3 linked and 2, 4 given, sync attaches 4 and
  // detaches 1 and 3, while toggle attaches 4 and detaches 2.
  const std::vector<Value> wanted = KeysOf(call, targets, method);
  const std::vector<Value> linked = Linked(call, owner_key);
  std::set<std::u16string> wanted_texts, linked_texts;
  for (const Value& key : wanted) wanted_texts.insert(Core::Values::ToStr(key));
  for (const Value& key : linked) linked_texts.insert(Core::Values::ToStr(key));
  std::vector<Value> attach, detach;
  for (const Value& key : wanted) {
    if (!linked_texts.count(Core::Values::ToStr(key))) {
      attach.push_back(key);
    } else if (toggle) {
      detach.push_back(key);
    }
  }
  // Only sync removes links that weren't named; toggle leaves them alone.
  if (!toggle) {
    for (const Value& key : linked) {
      if (!wanted_texts.count(Core::Values::ToStr(key))) detach.push_back(key);
    }
  }
  // These lists serve twice, as the arguments of the writes and as the result. They hold plain
  // keys, even when the caller gave records.
  const Value attach_list = Value::Object(Core::ListObject::Make(attach));
  const Value detach_list = Value::Object(Core::ListObject::Make(detach));
  Database& db = OwnerModel->DatabaseFor(call);
  // One transaction for both writes, so a failed attach doesn't leave the detached links gone.
  db.InTransaction(
      &call.Owner,
      [&] {
        // An empty side runs no statement.
        if (!detach.empty()) Detach(call, owner, detach_list, false);
        if (!attach.empty()) Attach(call, owner, attach_list);
        return Value();
      },
      0);
  // `Attach` and `Detach` drop the field themselves; this covers the case where neither had
  // anything to do.
  owner.Remove(Name);
  Ref<Core::MapObject> result = Core::MapObject::Make();
  result->Set(u"attached", attach_list);
  result->Set(u"detached", detach_list);
  return Value::Object(std::move(result));
}

}  // namespace Wendril::Data
