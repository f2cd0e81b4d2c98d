// Owned models: records that belong to the signed-in user or the browser's guest. The sign-in
// package registers the owner mixin and the two hooks; the rules here only call them, so
// without that package no model is owned and nothing here runs.
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Data/ModelRegistry.h"
#include "Wendril.Data/Query.h"
#include "Wendril.Data/Records.h"
#include "Wendril.Data/Relation.h"

namespace Wendril::Data {

using Core::Value;
using Core::WendrilException;

namespace {

// Lock guards the other three fields. Mixins maps a mixin's name to the package that registered
// it, and both hooks are empty until SetOwnerHooks runs.
struct OwnerState {
  std::shared_mutex Lock;
  std::unordered_map<std::u16string, std::u16string> Mixins;
  CurrentOwnerHook Current;
  BeforeOwnedScopeHook BeforeScope;
};

// A function-local static is built on first use, so registration works however early it happens at
// startup.
OwnerState& State() {
  static OwnerState state;
  return state;
}

// A related record stands for its key.
Value KeyGiven(ModelInfo& model, const Relation& relation, const Value& value) {
  // Unwrapping comes first, so that a wrapped record is still seen as a record and not passed on
  // as a key.
  const Value plain = Core::Values::Unwrap(value);
  return Core::AsRecord(plain) ? model.KeyOfTarget(relation, plain) : plain;
}

// A pair under the relation's name beats one under its link column, and the last of several equal
// names wins. No result means that neither name was given; a name given with null still returns a
// value, and FillOwner relies on that difference.
std::optional<Value> Given(ModelInfo& model, const Relation& relation,
                           const std::vector<std::pair<std::u16string, Value>>& values) {
  const Value* found = nullptr;
  for (const auto& [name, value] : values) {
    if (name == relation.Name) found = &value;
  }
  if (!found) {
    for (const auto& [name, value] : values) {
      if (relation.LinkColumn && name == *relation.LinkColumn) found = &value;
    }
  }
  if (!found) return std::nullopt;
  return KeyGiven(model, relation, *found);
}

}  // namespace

bool Owner::operator==(const Owner& other) const {
  return Relation == other.Relation && Core::Values::StrictEquals(Key, other.Key);
}

// Registering a mixin name again replaces its package.
void ModelInfo::AddOwnerMixin(std::u16string mixin, std::u16string package) {
  std::unique_lock lock(State().Lock);
  State().Mixins[std::move(mixin)] = std::move(package);
}

// The package must match as well as the name, so a mixin of the same name from another package
// does not make a model owned.
bool ModelInfo::IsOwnerMixin(std::u16string_view mixin, std::u16string_view package) {
  std::shared_lock lock(State().Lock);
  auto found = State().Mixins.find(std::u16string(mixin));
  return found != State().Mixins.end() && found->second == package;
}

// Both hooks change under one exclusive lock, replacing any set before.
void ModelInfo::SetOwnerHooks(CurrentOwnerHook current_owner, BeforeOwnedScopeHook before_scope) {
  std::unique_lock lock(State().Lock);
  State().Current = std::move(current_owner);
  State().BeforeScope = std::move(before_scope);
}

// The hook is copied under the lock and called after its release. Called inside, a hook that
// registered a mixin or set hooks would wait for a lock its own thread holds. Without a hook there
// is no current owner.
std::optional<Owner> ModelInfo::CurrentOwner(Core::CallContext& call, ModelInfo& model) {
  CurrentOwnerHook hook;
  {
    std::shared_lock lock(State().Lock);
    hook = State().Current;
  }
  return hook ? hook(call, model) : std::nullopt;
}

// Copies the hook and releases the lock before the call, for the same reason as CurrentOwner.
void ModelInfo::BeforeOwnedScope(Core::CallContext& call) {
  BeforeOwnedScopeHook hook;
  {
    std::shared_lock lock(State().Lock);
    hook = State().BeforeScope;
  }
  if (hook) hook(call);
}

// Leaves out models without a table, which lets AdoptOwner read *model->Table unchecked.
std::vector<ModelInfo*> ModelInfo::Owned(Core::Interpreter& interpreter) {
  std::vector<ModelInfo*> owned;
  for (ModelInfo* model : ModelRegistry::DeclaredBy(interpreter)) {
    if (model->IsOwned && model->Table) owned.push_back(model);
  }
  return owned;
}

// Ready() has to run before the relation is looked up. The kind is checked because FillOwner goes
// on to use the relation's link column and target model.
Relation& ModelInfo::OwnerRelation(std::u16string_view name) {
  Ready();
  Relation* relation = RelationNamed(name);
  if (!relation || relation->Kind != RelationKind::BelongsTo) {
    const std::u16string side(name);
    throw WendrilException(Name() + u" is owned, so it needs a " + side +
                               u" field that is a model, such as " + side + u"?: " +
                               (side == u"user" ? u"User" : u"Guest") +
                               u". Ownable gives it one: put it back in your copy.",
                           u"Type");
  }
  return *relation;
}

// `handled` holds the tables already done and belongs to the caller, who can pass it on to further
// calls. Two models on the table carts therefore move its rows once. A table is added only after
// Adopt returns, so one that throws is not marked as done.
double ModelInfo::AdoptOwner(Core::CallContext& call, const Value& guest_key, const Value& user_key,
                             std::vector<std::u16string>& handled) {
  double moved = 0;
  for (ModelInfo* model : Owned(call.Owner)) {
    if (std::find(handled.begin(), handled.end(), *model->Table) != handled.end()) continue;
    moved += Query::Adopt(call, *model, guest_key, user_key);
    handled.push_back(*model->Table);
  }
  return moved;
}

namespace Records {

// Settles who owns a new record and writes that into `prepared`. With no current owner, the caller
// must name exactly one side; with one, the caller may at most repeat it. Both checks come before
// `prepared` is touched, so a refused record leaves it unchanged.
void FillOwner(Core::CallContext& call, ModelInfo& model,
               const std::vector<std::pair<std::u16string, Value>>& given,
               Core::MapObject& prepared) {
  Relation& user = model.OwnerRelation(u"user");
  Relation& guest = model.OwnerRelation(u"guest");
  const std::optional<Value> given_user = Given(model, user, given);
  const std::optional<Value> given_guest = Given(model, guest, given);
  const std::optional<Owner> current = ModelInfo::CurrentOwner(call, model);
  Owner owner;
  if (!current) {
    if (given_user && given_guest) {
      throw WendrilException(
          u"A " + model.Name() + u" belongs to a user or a guest, not both. Give user: or guest:.",
          u"Argument");
    }
    if (!given_user && !given_guest) {
      throw WendrilException(u"A new " + model.Name() +
                                 u" needs an owner, and there is no one signed in and no guest "
                                 u"here. Outside a request, name one: " +
                                 model.Name() + u"->create(user: $user, ...).",
                             u"Unauthorized");
    }
    owner = given_user ? Owner{u"user", *given_user} : Owner{u"guest", *given_guest};
  } else {
    // `same` is what was given for the current owner's side, `other` for the opposite one. For
    // signed-in user 7, user: 7 passes and user: 8 is refused; guest: is refused whatever it
    // holds, even null, because naming it is enough.
    const bool is_user = current->Relation == u"user";
    const std::optional<Value>& same = is_user ? given_user : given_guest;
    const std::optional<Value>& other = is_user ? given_guest : given_user;
    if (other || (same && !SameKey(*same, current->Key))) {
      throw WendrilException(u"A " + model.Name() +
                                 u" gets its owner from who is making it, so it can't be made "
                                 u"for someone else. Leave user and guest out.",
                             u"Forbidden");
    }
    owner = *current;
  }
  for (Relation* relation : {&user, &guest}) {
    // The relation's own entry goes and its key column takes over. The side that doesn't own is
    // set to null explicitly: for a guest owner the user column becomes null and the guest column
    // gets the key.
    prepared.Remove(relation->Name);
    prepared.Set(*relation->LinkColumn, relation->Name == owner.Relation ? owner.Key : Value());
  }
  if (owner.Relation == u"guest") StoreGuest(call, *guest.TargetModel, owner.Key);
}

// Covers the relation names and their key columns, so neither spelling gets past. The IsOwned test
// must stay first, since OwnerRelation throws for a model without these relations.
bool ChangesOwner(ModelInfo& model, std::u16string_view name) {
  if (!model.IsOwned) return false;
  if (name == u"user" || name == u"guest") return true;
  for (std::u16string_view side : {u"user", u"guest"}) {
    const Relation& relation = model.OwnerRelation(side);
    if (relation.LinkColumn && name == *relation.LinkColumn) return true;
  }
  return false;
}

// `name` may be the relation or its link column. The new value is reduced to a key and compared
// with the one the record holds, so writing the same owner again can be told from a change.
bool SameOwner(ModelInfo& model, const Core::Record& record, std::u16string_view name,
               const Value& value) {
  model.Ready();
  Relation* relation = model.RelationNamed(name);
  if (!relation) {
    for (const auto& candidate : model.Relations) {
      if (candidate->LinkColumn && *candidate->LinkColumn == name) {
        relation = candidate.get();
        break;
      }
    }
  }
  if (!relation || !relation->LinkColumn) return false;
  const Value given = KeyGiven(model, *relation, value);
  Value held;
  // A record without the column counts as holding null. Null equals only null, so SameKey never
  // sees one here.
  if (!record.TryGet(*relation->LinkColumn, held)) held = Value();
  if (given.IsNull() || held.IsNull()) return given.IsNull() && held.IsNull();
  return SameKey(given, held);
}

// Returns the exception without throwing it; the caller does that.
WendrilException OwnerIsFixed(const ModelInfo& model) {
  return WendrilException(u"Whose a " + model.Name() +
                              u" is (user or guest) is set when the record is made and can't be "
                              u"changed.",
                          u"Forbidden");
}

}  // namespace Records

}  // namespace Wendril::Data
