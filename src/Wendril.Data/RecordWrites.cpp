// Making, saving, updating and deleting records of a model, with its hooks around each write
// (in one transaction when it has hooks that run after the write), its timestamps and its
// soft deletes.
#include <set>

#include <openssl/rand.h>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Natives/PasswordValue.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Data/Database.h"
#include "Wendril.Data/Dialect.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Data/PasswordHash.h"
#include "Wendril.Data/Query.h"
#include "Wendril.Data/Records.h"
#include "Wendril.Data/Relation.h"
#include "Wendril.Data/SqlWriter.h"
#include "Wendril.Data/StoredDates.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Models/ModelHooks.h"
#include "Wendril.Syntax/Text/NameCase.h"

namespace Wendril::Data {

using Core::Record;
using Core::Value;
using Core::WendrilException;

namespace Records {
namespace {

// Turns away records that don't belong to a model before hooks or SQL are reached. The const_cast
// only lets the record be lent to the lookup.
ModelInfo& ModelOf(const Record& record) {
  ModelInfo* model = ModelInfo::Of(Value::Borrowed(const_cast<Record*>(&record)));
  if (!model) {
    throw WendrilException(u"This works on model records, not a " + record.Type().Name() + u".",
                           u"Type");
  }
  return *model;
}

// A record without state counts as new. So does one whose row was deleted, since Delete clears
// Saved, and saving it again inserts it.
bool IsNew(const Record& record) {
  const RecordState* state = StateOf(record);
  return !state || !state->Saved;
}

// A missing field and a null field both read as null, so callers have one case to handle.
Value Entry(const Record& record, std::u16string_view name) {
  Value value;
  record.TryGet(name, value);
  return value;
}

// A model without the hook is passed over. What the hook returns is ignored, so returning false
// doesn't stop a write; only throwing does.
void RunHook(Core::CallContext& call, Record& record, std::u16string_view hook) {
  const Syntax::MarkupElement* method = record.Type().Method(hook);
  if (!method) return;
  const std::u16string_view* params = method->GetAttributeValue(u"params");
  // Blank params count as none. A hook is called without arguments, so one that declares some is
  // refused here by name.
  if (params && params->find_first_not_of(u" \t") != std::u16string::npos) {
    throw WendrilException(Syntax::ModelHooks::TakesNothing(hook), u"Syntax");
  }
  Value ignored;
  call.Owner.Types().TryCallRecordMethod(record, hook, {}, nullptr, ignored);
}

// The hooks left out, saving, creating and deleting, run before the write, so when they throw
// there is no write of this record to undo.
bool HasAfterHooks(const Core::RecordType& type) {
  return type.Method(u"created") || type.Method(u"saved") || type.Method(u"deleted");
}

// The work in one transaction when an after hook could undo it.
template <typename Work>
auto Hooked(Core::CallContext& call, ModelInfo& model, Work work) -> decltype(work()) {
  if (!HasAfterHooks(*model.Definition)) return work();
  // The transaction's callback must return a Value, so the work's own result leaves through this
  // variable. Its type therefore can't be void, which is why Save's work returns true.
  decltype(work()) result{};
  model.DatabaseFor(call).InTransaction(
      &call.Owner,
      [&] {
        result = work();
        return Value();
      },
      0);
  return result;
}

// Related records stored on a new record become foreign keys; to-many values can't be saved.
void Link(ModelInfo& model, Record& record) {
  for (const auto& relation : model.Relations) {
    Value value;
    if (!record.TryGet(relation->Name, value)) continue;
    value = Core::Values::Unwrap(value);
    // Null and an empty list have nothing to lose, so they are dropped quietly below. Other values
    // would vanish on save, so they throw.
    const bool empty =
        value.IsNull() || (value.IsList() && value.As<Core::ListObject>()->Count() == 0);
    if (relation->Kind == RelationKind::BelongsTo && Core::AsRecord(value)) {
      // Only the foreign key is needed for the row. The related record stays on this one, as the
      // continue skips the removal at the end of the loop.
      record.Set(*relation->LinkColumn, model.KeyOfTarget(*relation, value));
      continue;
    }
    if (!empty) {
      std::u16string message = relation->Where() + u" " + relation->Describe() +
                               u", so it isn't saved with the " + model.Name() + u". Save the " +
                               model.Name() + u", then add to it with ->" + relation->Name +
                               u"()->create(...)";
      message += relation->Kind == RelationKind::ManyToMany
                     ? u" or ->" + relation->Name + u"()->attach(...)."
                     : u".";
      throw WendrilException(message, u"Type");
    }
    record.Remove(relation->Name);
  }
}

// Typed passwords become their hashes before a write; a stored hash is never hashed again.
void HashPasswords(ModelInfo& model, Record& record) {
  for (const auto& column : model.Columns()) {
    if (column->Kind != ColumnKind::Password) continue;
    const Value value = Core::Values::Unwrap(Entry(record, column->Name));
    if (auto* password = dynamic_cast<Core::PasswordValue*>(value.Object())) {
      // Replaces the typed password on the record itself, so the statement and the remembered
      // values both get the hash.
      record.Set(column->Name, PasswordHash::Make(password->Hash(password->Algorithm())));
    }
  }
}

// Expects related records to be turned into link columns already, by Link or Prepare, because it
// tests only those columns. A missing required link is reported here in the model's terms, before
// the database is asked.
void Insert(Core::CallContext& call, ModelInfo& model, Record& record) {
  for (const auto& relation : model.Relations) {
    if (relation->Kind != RelationKind::BelongsTo || relation->Optional) continue;
    if (!Entry(record, *relation->LinkColumn).IsNull()) continue;
    const std::u16string target = relation->TargetModel->Name();
    throw WendrilException(u"A " + model.Name() + u" needs its " + relation->Name + u" (a " +
                               target + u"): give " + relation->Name + u": $" +
                               Syntax::NameCase::Snake(target) + u" or " + *relation->LinkColumn +
                               u", or make it optional with " + relation->Name + u"?: " + target +
                               u".",
                           u"Shape");
  }
  if (model.Timestamps) {
    // One reading of the clock serves both columns, so a new row starts with equal times. Times
    // already given are kept.
    const Value now = DataClock::Now();
    for (std::u16string_view name : {u"created_at", u"updated_at"}) {
      if (Entry(record, name).IsNull()) record.Set(name, now);
    }
  }
  HashPasswords(model, record);
  std::vector<std::pair<std::u16string, SqlNode>> pairs;
  for (const auto& column : model.Columns()) {
    Value value = Entry(record, column->Name);
    // Left out so that the database makes the key. Other null columns are written as null.
    if (column->AutoKey && value.IsNull()) continue;
    pairs.emplace_back(column->Name, Sql::Val(value, column));
  }
  auto key = model.KeyColumn();
  Value made = model.DatabaseFor(call).Insert(&call.Owner, *model.Table, pairs, *key);
  // The record takes the key the database made. With none reported, it keeps the key it already
  // had.
  if (!made.IsNull()) record.Set(key->Name, made);
  // Comes last, so that the made key, the timestamps and the hashes are part of what later changes
  // are compared with.
  Remember(record);
}

// Inserts a new record whole, but updates only the changed columns of a saved one. It runs no
// hooks; its callers place those around it.
void Write(Core::CallContext& call, ModelInfo& model, Record& record) {
  if (IsNew(record)) {
    Link(model, record);
    Insert(call, model, record);
    return;
  }
  std::vector<std::u16string> changed = Dirty(model, record);
  // Without changes no statement is sent and updated_at doesn't move, though Save still runs its
  // hooks.
  if (changed.empty()) return;
  // A change time already among the changes, as after Touch, is kept and not listed twice.
  if (model.Timestamps &&
      std::find(changed.begin(), changed.end(), u"updated_at") == changed.end()) {
    record.Set(u"updated_at", DataClock::Now());
    changed.push_back(u"updated_at");
  }
  // Must come before the statement is built, as the values are read from the record below.
  HashPasswords(model, record);
  Database& db = model.DatabaseFor(call);
  SqlWriter writer(db.Kind());
  writer.Text(u"UPDATE ").Name(*model.Table).Text(u" SET ");
  for (std::size_t i = 0; i < changed.size(); ++i) {
    if (i) writer.Text(u", ");
    writer.Name(changed[i])
        .Text(u" = ")
        .Expr(Sql::Val(Entry(record, changed[i]), model.ColumnNamed(changed[i])), false);
  }
  auto key = model.KeyColumn();
  Value stored = Entry(record, model.Key);
  // The row is found by the key it was stored under. A record loaded with key 5 and then given key
  // 8 sets the key to 8 where it is still 5; searching for 8 would miss the row.
  if (const RecordState* state = StateOf(record)) {
    if (auto found = state->Stored.find(model.Key); found != state->Stored.end()) {
      stored = found->second;
    }
  }
  writer.Text(u" WHERE ").Name(key->Name).Text(u" = ").Expr(Sql::Val(stored, key), false);
  db.Execute(&call.Owner, writer.Build(), *model.Table);
  Compute(call, record);
  Remember(record);
}

// Decides whether a column needs writing. The first argument must come from the remembered values,
// as only the current one is unwrapped and brought into kept form.
bool Same(const Value& stored, const Value& current_given) {
  const Value current = Core::Values::Unwrap(current_given);
  // A newly set password is always a change.
  if (dynamic_cast<Core::PasswordValue*>(current.Object()) ||
      dynamic_cast<Core::PasswordValue*>(stored.Object())) {
    return false;
  }
  const PasswordHash* a = AsPasswordHash(stored);
  const PasswordHash* b = AsPasswordHash(current);
  // Hashes are compared by their text, not as objects. A hash on one side only is a change.
  if (a || b) return a && b && a->Hash() == b->Hash();
  // Remembered values went through Kept, so the current one must too before a strict comparison.
  return Core::Values::StrictEquals(stored, Kept(current));
}

}  // namespace

// Lists the model's columns whose values differ from the remembered ones. A column with no
// remembered value, as on a new record, counts only when it now holds something, so an unread
// column isn't overwritten with null. Fields that aren't columns are ignored.
std::vector<std::u16string> Dirty(ModelInfo& model, const Record& record) {
  const RecordState* state = StateOf(record);
  const bool saved = state && state->Saved;
  std::vector<std::u16string> changed;
  for (const auto& column : model.Columns()) {
    const Value current = Entry(record, column->Name);
    if (saved) {
      auto found = state->Stored.find(column->Name);
      if (found != state->Stored.end()) {
        if (!Same(found->second, current)) changed.push_back(column->Name);
        continue;
      }
    }
    if (!current.IsNull()) changed.push_back(column->Name);
  }
  return changed;
}

// Builds a record that isn't saved yet: names are filtered, the owner is filled in, related
// records become keys, and then the values are mapped to the model's shape. With fillable_only the
// names pass through Fillable first; without it they are all taken.
Ref<Record> Prepare(Core::CallContext& call, ModelInfo& model,
                    const std::vector<std::pair<std::u16string, Value>>& given,
                    bool fillable_only) {
  model.Ready();
  Ref<Core::MapObject> values = Core::MapObject::Make();
  for (const auto& [name, value] : fillable_only ? Fillable(model, given) : given) {
    values->Set(name, value);
  }
  // Gets the full list as given, so it can also see names that Fillable left out.
  if (model.IsOwned) FillOwner(call, model, given, *values);
  for (const auto& relation : model.Relations) {
    if (relation->Kind != RelationKind::BelongsTo) continue;
    Value value;
    if (!values->TryGet(relation->Name, value)) continue;
    const Record* related = Core::AsRecord(Core::Values::Unwrap(value));
    // Anything other than a record is left in place for the shape mapping to judge.
    if (!related) continue;
    if (related->Type().Name() != relation->TargetModel->Name()) {
      throw WendrilException(relation->Where() + u" needs a " + relation->TargetModel->Name() +
                                 u", but got a " + related->Type().Name() + u".",
                             u"Type");
    }
    // With a link column author_id, a given author record becomes its key in author_id, and the
    // author entry is taken out before the shape is applied.
    values->Set(*relation->LinkColumn, model.KeyOfTarget(*relation, value));
    values->Remove(relation->Name);
  }
  const Core::RecordType& type = *model.Definition;
  Value made = Core::Shapes::MapAs(&call.Owner.Types(), Value::Object(values),
                                   Value::Borrowed(model.Definition), u"The " + model.Name(),
                                   type.Scope(), type.Module());
  Record* record = Core::AsRecord(made);
  if (!record) throw WendrilException(u"The " + model.Name() + u" isn't a record.", u"Type");
  // Reports to-many values now instead of at the save. Write calls Link again for relations set on
  // the record in between.
  Link(model, *record);
  return Ref<Record>(record);
}

// Does nothing when a guest with this key is already stored. It calls Insert directly instead of
// Save, so the guest model's hooks don't run.
void StoreGuest(Core::CallContext& call, ModelInfo& guest_model, const Value& key) {
  Ref<Query> query = guest_model.NewQuery(call);
  if (query->Narrowed(query->Equalities({{guest_model.Key, key}}, u"create"))->Count(call) > 0) {
    return;
  }
  Ref<Record> guest = Prepare(call, guest_model, {{guest_model.Key, key}}, false);
  Insert(call, guest_model, *guest);
}

// For values copied from a record that already holds hashes. Each hash steps aside for a random
// placeholder while Prepare runs and is put back before the record is returned, so the placeholder
// is never written.
Ref<Record> PrepareKeepingHashes(Core::CallContext& call, ModelInfo& model,
                                 const std::vector<std::pair<std::u16string, Value>>& values) {
  std::vector<std::pair<std::u16string, Value>> copy;
  std::vector<std::pair<std::u16string, Value>> hashes;
  for (const auto& [name, value] : values) {
    if (!AsPasswordHash(value)) {
      copy.emplace_back(name, value);
      continue;
    }
    hashes.emplace_back(name, value);
    // Passes the password type's checks; the stored hash takes its place below.
    unsigned char bytes[32];
    // Any result but 1 means that the bytes weren't filled, so the work stops instead of using
    // them.
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
      throw WendrilException(u"No random bytes for a placeholder password.", u"Value");
    }
    std::u16string placeholder;
    // Each byte becomes one letter from a to z: 200 % 26 is 18, which gives s. The text is 32
    // letters long.
    for (unsigned char b : bytes) placeholder += static_cast<char16_t>(u'a' + (b % 26));
    copy.emplace_back(name, Value::Text(placeholder));
  }
  Ref<Record> made = Prepare(call, model, copy, false);
  for (const auto& [name, hash] : hashes) made->Set(name, hash);
  return made;
}

// The hooks run in a fixed order: saving, creating for a new record, the write, created for a new
// record, then saved. Fields set by the first two are still written, because Write looks for
// changes after them.
Record& Save(Core::CallContext& call, Record& record) {
  ModelInfo& model = ModelOf(record);
  // Asked before the write, since a written record is no longer new and created would then be
  // skipped.
  const bool fresh = IsNew(record);
  Hooked(call, model, [&] {
    RunHook(call, record, u"saving");
    if (fresh) RunHook(call, record, u"creating");
    Write(call, model, record);
    if (fresh) RunHook(call, record, u"created");
    RunHook(call, record, u"saved");
    return true;
  });
  return record;
}

Record& Update(Core::CallContext& call, Record& record,
               const std::vector<std::pair<std::u16string, Value>>& values) {
  ModelInfo& model = ModelOf(record);
  for (const auto& [name, value] : values) {
    // Giving the same owner again is allowed. This test comes before the guarded names are
    // skipped, so an attempt to change the owner throws instead of being quietly ignored.
    if (ChangesOwner(model, name) && !SameOwner(model, record, name, value)) {
      throw OwnerIsFixed(model);
    }
    if (model.Guarded.count(name)) continue;
    // A field declared on the record's type is accepted as it is; another name must be known to
    // the model.
    if (!record.Type().Field(name)) model.Need(name, u" for ->update()");
    record.SetField(&call.Owner.Types(), name, value);
  }
  return Save(call, record);
}

// Finds the record's row by the key it was stored under, soft-deleted or not, so that Restore,
// Fresh and a forced delete can reach it. An unsaved record throws, and some callers use it for
// that check alone.
Ref<Query> ThisRow(Core::CallContext& call, ModelInfo& model, const Record& record) {
  const RecordState* state = StateOf(record);
  if (!state || !state->Saved) {
    throw WendrilException(u"This " + model.Name() +
                               u" hasn't been saved, so it isn't in the database yet. Call "
                               u"->save() first.",
                           u"Value");
  }
  Value key = Entry(record, model.Key);
  if (auto found = state->Stored.find(model.Key); found != state->Stored.end()) {
    key = found->second;
  }
  return model.NewQuery(call)->Trashing(u"with")->ById(key);
}

bool Delete(Core::CallContext& call, Record& record, bool force) {
  ModelInfo& model = ModelOf(record);
  // Taken before the hooks, so an unsaved record fails before deleting runs, and a key changed by
  // that hook doesn't move the delete to another row.
  Ref<Query> row = ThisRow(call, model, record);
  return Hooked(call, model, [&] {
    RunHook(call, record, u"deleting");
    bool deleted = true;
    if (!model.SoftDeletes || force) {
      // Force is passed on because the query would otherwise only stamp the row again. The result
      // is false when the row was already gone.
      deleted = row->Delete(call, true) > 0;
      StateOf(record)->Saved = false;
    } else {
      record.Set(u"deleted_at", DataClock::Now());
      // Uses Write, not Save, so the saving and saved hooks don't run for a delete. Other unsaved
      // changes on the record are written along with the stamp.
      Write(call, model, record);
    }
    RunHook(call, record, u"deleted");
    return deleted;
  });
}

Record& Restore(Core::CallContext& call, Record& record) {
  ModelInfo& model = ModelOf(record);
  if (!model.SoftDeletes) {
    throw WendrilException(
        u"->restore() is for models that extend SoftDeletes, and " + model.Name() + u" doesn't.",
        u"Argument");
  }
  // Called for its check: without it, Save would insert a record that was never stored. Touch does
  // the same.
  ThisRow(call, model, record);
  record.Set(u"deleted_at", Value());
  return Save(call, record);
}

Record& Touch(Core::CallContext& call, Record& record) {
  ModelInfo& model = ModelOf(record);
  if (!model.Timestamps) {
    throw WendrilException(
        u"->touch() sets updated_at, and " + model.Name() + u" doesn't extend Timestamps.",
        u"Argument");
  }
  ThisRow(call, model, record);
  record.Set(u"updated_at", DataClock::Now());
  // Saves the whole record, so its hooks run and other pending changes are written too.
  return Save(call, record);
}

// The given record keeps its values, including unsaved ones. Null means that the row is gone.
Value Fresh(Core::CallContext& call, Record& record) {
  ModelInfo& model = ModelOf(record);
  return ThisRow(call, model, record)->First(call);
}

// Adds in the database and then reads the row back, since only the database knows the result: if
// the record holds 5, someone else adds 1 and this call adds 2, the field becomes 8. No save hooks
// run.
Record& Increment(Core::CallContext& call, Record& record, std::u16string_view field, double amount,
                  std::u16string_view method) {
  ModelInfo& model = ModelOf(record);
  Ref<Query> row = ThisRow(call, model, record);
  row->Increment(call, field, amount, method);
  // The row read back is held while its values are copied across.
  const Value first = row->First(call);
  const Record* read = Core::AsRecord(first);
  if (!read) return record;
  RecordState* state = StateOf(record);
  std::vector<std::u16string> names{std::u16string(field)};
  if (model.Timestamps) names.push_back(u"updated_at");
  for (const std::u16string& name : names) {
    const Value value = Entry(*read, name);
    record.Set(name, value);
    // Updates the remembered value together with the field, so the next save doesn't see it as a
    // change. Only these names are copied, which leaves other unsaved changes pending.
    state->Stored[name] = Kept(value);
  }
  Compute(call, record);
  return record;
}

// Makes an unsaved copy. The key, the timestamps and deleted_at are left out, so saving it gives a
// row with its own key and times that isn't marked as deleted.
Ref<Record> Replicate(Core::CallContext& call, Record& record,
                      const std::vector<std::u16string>& except) {
  ModelInfo& model = ModelOf(record);
  std::set<std::u16string> skip{model.Key, u"created_at", u"updated_at", u"deleted_at"};
  std::vector<std::u16string> blank;
  for (const std::u16string& name : except) {
    model.Need(name, u" for ->replicate()");
    const Core::FieldDefinition* field = record.Type().Field(name);
    // A field with a default is left to it; one without becomes null.
    if (!field || field->HasDefault()) {
      skip.insert(name);
    } else {
      blank.push_back(name);
    }
  }
  std::vector<std::pair<std::u16string, Value>> copy;
  for (const auto& column : model.Columns()) {
    if (skip.count(column->Name)) continue;
    copy.emplace_back(column->Name, Kept(Entry(record, column->Name)));
  }
  Ref<Record> made = PrepareKeepingHashes(call, model, copy);
  // These fields were copied with their old values so that the shape mapping saw them filled, and
  // are cleared only now.
  for (const std::u16string& name : blank) made->Set(name, Value());
  return made;
}

}  // namespace Records

}  // namespace Wendril::Data
