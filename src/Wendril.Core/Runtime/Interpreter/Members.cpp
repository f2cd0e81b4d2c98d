// Reading .name members and [index] items, and storing into variables, map
// keys and list items. Lists and maps are shared by reference: a store
// changes the value for every holder.
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/DirectEvaluation.h"
#include "Wendril.Core/Runtime/Interpreter/DotMembers.h"
#include "Wendril.Core/Runtime/Interpreter/EnvironmentMap.h"
#include "Wendril.Core/Runtime/Interpreter/ImportNamespace.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/NumberTrees.h"
#include "Wendril.Core/Runtime/Interpreter/PlainNumbers.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Shapes/Neighbours.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordPlan.h"
#include "Wendril.Core/Runtime/Types/RefinedTypeValue.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Core/Runtime/Values/TextObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Metadata/TypeBody.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/TypeText.h"

namespace Wendril::Core {

Value Interpreter::GetMember(const Value& target, const ExprPlan& node,
                             const EvalContext& context) {
  return ReadMember(target, node.Text, &node, context);
}

const Value* Interpreter::MemberFound(const ExprPlan& node, const Scope& scope,
                                      const Value*& record) {
  const ExprPlan& variable = *node.A;
  if (variable.Op != ExprOp::Variable || !node.NameText.IsText()) return nullptr;
  const Value* held = scope.PeekHinted(variable.Name, variable.SlotHint);
  if (!held || (held->Kind() != ValueKind::Map && held->Kind() != ValueKind::Record)) {
    return nullptr;
  }
  // A map's item is what the general read gives, but a record's null may be a relation to load.
  const auto* map = held->As<MapObject>();
  const Value* item = map->Peek(node.NameText.As<TextObject>(), node.ItemHint);
  Value scratch;
  if (!item) item = map->BorrowGuessing(node.NameText, node.ItemHint, scratch);
  const bool is_record = held->Kind() == ValueKind::Record;
  if (!item || item == &scratch || (item->IsNull() && is_record)) return nullptr;
  record = is_record ? held : nullptr;
  return item;
}

bool NumberTrees::Member(const ExprPlan& node, const Scope& scope, double& out) {
  // As a member operand reads it (MemberDirect), its guard left to the general read.
  const Value* record = nullptr;
  const Value* item = Interpreter::MemberFound(node, scope, record);
  if (!item || !item->IsNumber() || (record && HasPrivateMembers(*record))) return false;
  out = item->AsNumber();
  return true;
}

bool NumberTrees::Item(const ExprPlan& node, const Scope& scope, double& out) {
  std::int32_t steps = 0;
  Value scratch;
  const Value* item = Interpreter::ListItemInPlace(node, scope, steps, &scratch);
  if (!item || !item->IsNumber()) return false;
  out = item->AsNumber();
  return true;
}

// The variable's step, then the guard the general read runs: both may throw, and nothing
// between them and the caller's copy of the item changes the map.
[[gnu::always_inline]] inline void Interpreter::MemberStepped(const ExprPlan& node,
                                                              const Value* record, Scope& scope,
                                                              const EvalContext& context) {
  Step();
  if (record && HasPrivateMembers(*record)) {
    GuardPrivateHeld(*record, node.Text, false, scope, node, context);
  }
}

const Value* Interpreter::MemberInPlace(const ExprPlan& node, Scope& scope,
                                        const EvalContext& context) {
  const Value* record = nullptr;
  const Value* item = MemberFound(node, scope, record);
  if (item) MemberStepped(node, record, scope, context);
  return item;
}

const Value* Interpreter::MemberDirect(const ExprPlan& node, Scope& scope,
                                       const EvalContext& context) {
  const Value* record = nullptr;
  const Value* item = MemberFound(node, scope, record);
  if (!item) return nullptr;
  // The node's own step, as Evaluate counts it before its handling (a limit reached there
  // leaves unlocated); what the read raises then is the node's.
  Step();
  try {
    MemberStepped(node, record, scope, context);
  } catch (WendrilException& error) {
    NodeLeft(error, node, context);
    throw;
  } catch (...) {
    Relocate(node, context);
  }
  return item;
}

bool Interpreter::MemberDirect(const ExprPlan& node, Scope& scope, const EvalContext& context,
                               Value& value) {
  const Value* item = MemberDirect(node, scope, context);
  if (item) value = *item;
  return item != nullptr;
}

const Value* Interpreter::ListItemInPlace(const ExprPlan& node, const Scope& scope,
                                          std::int32_t& steps, Value* scratch) {
  const ExprPlan& target = *node.A;
  const ExprPlan& key_node = *node.B;
  // Only a key read without running anything, so nothing changes the lists before the read.
  const Value* key = key_node.Op == ExprOp::Constant ? &key_node.Constant
                     : key_node.Op == ExprOp::Variable
                         ? scope.PeekHinted(key_node.Name, key_node.SlotHint)
                         : nullptr;
  // GetIndex's own quick case; any other key (negative, fractional past it, not a number)
  // takes the general read.
  if (!key || !key->IsNumber() || !(key->AsNumber() >= 0 && key->AsNumber() < 4294967296.0)) {
    return nullptr;
  }
  std::int32_t below = 2;
  const Value* held;
  if (target.Op == ExprOp::Variable) {
    held = scope.PeekHinted(target.Name, target.SlotHint);
  } else if (target.Op == ExprOp::Index && target.A && target.B && !target.NullSafe) {
    held = ListItemInPlace(target, scope, below, nullptr);
  } else {
    return nullptr;
  }
  if (!held || (held->Kind() != ValueKind::List && held->Kind() != ValueKind::TypedList)) {
    return nullptr;
  }
  const auto* list = held->As<ListObject>();
  // A shared list's item is a copy, only into the caller's `scratch`.
  const auto at = static_cast<std::size_t>(key->AsNumber());
  const Value* item = scratch ? list->Borrow(at, *scratch) : list->Lend(at);
  if (item) steps += below;
  return item;
}

const Value* Interpreter::IndexInPlace(const ExprPlan& node, Scope& scope,
                                       const EvalContext& context) {
  if (const Value* item = ListItemDirect(node, scope, false)) return item;
  const ExprPlan& variable = *node.A;
  const ExprPlan& key_node = *node.B;
  if (variable.Op != ExprOp::Variable) return nullptr;
  // Only a key read without running anything: the map can't change before it is looked up.
  const Value* key = key_node.Op == ExprOp::Constant ? &key_node.Constant
                     : key_node.Op == ExprOp::Variable
                         ? scope.PeekHinted(key_node.Name, key_node.SlotHint)
                         : nullptr;
  if (!key || !key->IsText()) return nullptr;
  const Value* held = scope.PeekHinted(variable.Name, variable.SlotHint);
  if (!held || (held->Kind() != ValueKind::Map && held->Kind() != ValueKind::Record)) {
    return nullptr;
  }
  Value scratch;
  const Value* item = held->As<MapObject>()->Borrow(*key, scratch);
  if (!item || item == &scratch) return nullptr;
  // The steps of the variable and the key, then the guard the general read runs.
  Step();
  Step();
  GuardPrivate(*held, key->TextView(), false, scope, node, context);
  return item;
}

Value Interpreter::GetMember(const Value& target, std::u16string_view name, Module* module) {
  if (Values::Unwrap(target).IsNull()) {
    throw WendrilException(u"Can't read ." + std::u16string(name) + u" of null.", u"Null");
  }
  return ReadMember(target, name, nullptr, EvalContext{module});
}

void Interpreter::GuardPrivateHeld(const Value& value, std::u16string_view name, bool is_method,
                                   Scope& scope, const ExprPlan& node, const EvalContext& context) {
  static const NameId kThis = Names::Intern(u"this");
  // A record (no refined value, whose neighbours only its methods read) of a type with nothing
  // private: the commonest member read and method call of a record leave here.
  if (value.Kind() == ValueKind::Record && !HasPrivateMembers(value)) return;
  // Only a refined type's own methods read the neighbours of its values.
  if (!is_method && Neighbours::IsName(name) &&
      dynamic_cast<const RefinedTypeValue*>(value.Object())) {
    Value self;
    scope.TryGet(kThis, self);
    try {
      Neighbours::Guard(value, name, self);
    } catch (const WendrilException& error) {
      throw Fail(node, context, error.Message(), error.Type());
    }
    return;
  }
  const Record* record = AsRecord(Values::Unwrap(value));
  if (!record || !record->Type().HasPrivate()) return;
  const RecordType* owner = record->Type().PrivateOwner(name, is_method);
  if (!owner) return;
  if (Value self; scope.TryGet(kThis, self)) {
    if (const Record* inside = AsRecord(Values::Unwrap(self)); inside && inside->Type().IsA(*owner))
      return;
  }
  throw Fail(node, context, Syntax::TypeBody::PrivateMessage(name, owner->TypeNameText),
             u"Context");
}

Value Interpreter::ReadMember(const Value& target_in, std::u16string_view name,
                              const ExprPlan* node, const EvalContext& context) {
  const Value& target = Values::Unwrap(target_in);
  auto fail = [&](std::u16string message, std::u16string_view type) {
    if (node) return Fail(*node, context, std::move(message), type);
    return WendrilException(std::move(message), type);
  };
  // A refined value read into a typed list knows the values before and after it.
  if (target_in.IsRefined() && Neighbours::IsName(name) &&
      dynamic_cast<const RefinedTypeValue*>(target_in.Object())) {
    try {
      return Neighbours::Read(target_in, name);
    } catch (const WendrilException& error) {
      throw fail(error.Message(), error.Type());
    }
  }
  if (target.IsMap()) {
    Value item;
    // The name's text was hashed once at load, and maps made by literals share it.
    if (node && node->NameText.IsText() ? target.As<MapObject>()->TryGet(node->NameText, item)
                                        : target.As<MapObject>()->TryGet(name, item)) {
      // A record made from values holds null for a relation it has not read yet.
      if (item.IsNull() && target.Kind() == ValueKind::Record) {
        Record* record = AsRecord(target);
        IRecordKind* kind = record ? record->Type().RecordKind : nullptr;
        Value loaded;
        if (kind && kind->TryGetMember(*this, *record, name, loaded)) return loaded;
      }
      return item;
    }
    // A record names the field it lacks and the one that was meant; a model's record may
    // load it first (a relation).
    if (Record* record = AsRecord(target)) {
      try {
        if (IRecordKind* kind = record->Type().RecordKind;
            kind && kind->TryGetMember(*this, *record, name, item)) {
          return item;
        }
        return record->GetField(name);
      } catch (WendrilException& error) {
        if (context.From && node) Located(error, *context.From, node->Offset);
        throw;
      }
    }
    if (auto* environment = dynamic_cast<const EnvironmentMap*>(target.Object())) {
      environment->Find(name, item);
      return item;
    }
    return Value();
  }
  if (target.Kind() == ValueKind::Object || target.Kind() == ValueKind::Uuid ||
      target.Kind() == ValueKind::Regex) {
    Value member;
    if (const auto* alias = dynamic_cast<const ImportNamespace*>(target.Object())) {
      if (alias->TryGet(name, *this, context.From, member)) return member;
      std::u16string message = alias->Display() + u" has no '" + std::u16string(name) + u"'.";
      if (auto close = Syntax::Spelling::Closest(name, alias->Names())) {
        message += u" Did you mean " + *close + u"?";
      }
      throw fail(std::move(message), u"Name");
    }
    if (auto* try_member = NativeHooks::Get().TryMember;
        try_member && try_member(target, name, member)) {
      return member;
    }
    // Other script objects (fenced texts, package objects) answer their own fields.
    if (IWObject* object = target.Object()->AsWObject();
        object && object->TryGetMember(name, member)) {
      return member;
    }
  }
  if (target.Object()) {
    if (IWObject* object = target.Object()->AsWObject()) {
      Value member;
      if (object->TryGetMember(name, member)) return member;
    }
  }
  const std::u16string text(name);
  // Fields a package declares for a kind of value (`$date.year`).
  if (context.From && !target.IsNull()) {
    const std::u16string field = u"." + text;
    std::u16string kind(KindTypeName(target.Kind()));
    // A script object's fields are registered under its own type name ("database").
    if (IWObject* object = kind.empty() && target.Object() ? target.Object()->AsWObject() : nullptr)
      kind = object->TypeName();
    if (kind.empty()) kind = u"any";
    for (const WendrilPackage* package : context.From->Packages) {
      const MethodDefinition* definition = package->FindMethod(kind, field);
      if (!definition) continue;
      CallContext call(*this, text, {}, nullptr, nullptr, context.From);
      try {
        return definition->Handler(target, call);
      } catch (WendrilException& error) {
        if (node) Located(error, *context.From, node->Offset);
        throw;
      }
    }
  }
  if ((target.IsList() || target.IsText()) && (name == u"count" || name == u"length")) {
    throw fail(u"." + text + u" isn't a field of " + Values::Describe(target) +
                   u". The number of " + (target.IsText() ? u"characters" : u"items") +
                   u" is ->count().",
               u"Name");
  }
  if (context.From && !target.IsNull()) {
    const std::u16string_view kind = KindTypeName(target.Kind());
    for (const WendrilPackage* package : context.From->Packages) {
      const MethodDefinition* method = package->FindMethod(kind.empty() ? u"any" : kind, text);
      if (method && method->Type != u"any") {
        throw fail(text + u" is a method of " + Values::Describe(target) +
                       u", not a field. Call it with ->" + text + u"().",
                   u"Name");
      }
    }
  }
  std::u16string hint;
  if (target.IsText() || target.IsNumber()) hint = u" To call a method, write ->" + text + u"().";
  throw fail(Values::Describe(target) + u" has no field '" + text + u"'." + hint, u"Name");
}

Value Interpreter::GetIndex(const Value& target_in, const Value& index_in, const ExprPlan& node,
                            const EvalContext& context) {
  const Value& target = Values::Unwrap(target_in);
  const Value& index = Values::Unwrap(index_in);
  if (target.IsList()) {
    std::int64_t at;
    if (index.IsNumber() && index.AsNumber() >= 0 && index.AsNumber() < 4294967296.0) {
      at = static_cast<std::int64_t>(index.AsNumber());
    } else {
      at = Values::ToInt(index, u"A list index");
    }
    const auto count = static_cast<std::int64_t>(Values::ListCount(target));
    if (at < 0) at += count;
    if (at < 0 || at >= count) return Value();
    return Values::ListAt(target, static_cast<std::size_t>(at));
  }
  if (target.IsMap()) {
    Value item;
    if (index.IsText()) {
      // By the text's kept hash: a key used again is not hashed again.
      if (target.As<MapObject>()->TryGet(index, item)) return item;
      if (auto* environment = dynamic_cast<const EnvironmentMap*>(target.Object())) {
        environment->Find(index.TextView(), item);
      }
      return item;
    }
    if (target.As<MapObject>()->TryGet(Values::ToStr(index), item)) return item;
    return Value();
  }
  if (target.IsText()) {
    return Values::TextItem(target.TextView(), Values::ToInt(index, u"A text index"));
  }
  const ExprPlan& blame = node.B ? *node.B : node;
  if (target.IsNull()) {
    throw Fail(blame, context, u"Can't index into null" + Where(node) + u".", u"Null");
  }
  throw Fail(blame, context, u"Can't index into " + Values::Describe(target) + u".", u"Type");
}

void Interpreter::SetKey(const Value& target, const Value& key, Value value, const ExprPlan& node,
                         const EvalContext& context) {
  if (key.IsText() && target.Kind() == ValueKind::Map) {
    target.As<MapObject>()->Set(key, std::move(value));
    return;
  }
  SetNamed(target, Values::ToStr(key), std::move(value), node, context);
}

void Interpreter::SetNamed(const Value& target, std::u16string_view name, Value value,
                           const ExprPlan& node, const EvalContext& context) {
  if (Record* record = AsRecord(target)) {
    // A field's value is converted to its type and the type's checks run again.
    try {
      record->SetField(&Types(), name, value);
    } catch (WendrilException& error) {
      if (context.From) Located(error, *context.From, node.Offset);
      throw;
    }
    return;
  }
  target.As<MapObject>()->Set(name, std::move(value));
}

bool Interpreter::ImplicitThis(const ExprPlan& node) {
  return node.Op == ExprOp::Identifier && node.Text == u"this" && node.Node &&
         node.Node->Span.Length == 0;
}

bool Interpreter::IsDotStore(const ExprPlan& target) {
  const ExprPlan* root = &target;
  while ((root->Op == ExprOp::Member || root->Op == ExprOp::Index) && root->A) root = root->A;
  return root != &target && ImplicitThis(*root);
}

ScopeRef Interpreter::DotAssignmentScope(const ExprPlan& target, Scope& scope) {
  const ExprPlan* root = &target;
  const std::u16string* member = nullptr;
  while ((root->Op == ExprOp::Member || root->Op == ExprOp::Index) && root->A) {
    if (root->Op == ExprOp::Member) member = &root->Text;
    root = root->A;
  }
  if (!member || !ImplicitThis(*root)) return {};
  Value owner;
  if (!DotMembers::Owner(scope, *member, owner) && !DotMembers::InnermostLoopItem(scope, owner)) {
    return {};
  }
  static const NameId kThis = Names::Intern(u"this");
  if (Value self; scope.TryGet(kThis, self) && self.Object() && self.Object() == owner.Object()) {
    return {};
  }
  ScopeRef inner = Scope::Child(&scope);
  inner->DeclareFresh(kThis, owner);
  return inner;
}

Value Interpreter::AssignedThrough(const ExprPlan& node, Scope& scope, const EvalContext& context) {
  // A bare name read as the variable of that name: a store into point.x
  // stores into the map the variable point holds.
  if (node.Op == ExprOp::Identifier) {
    if (Value held; scope.TryGet(node.Name, held)) return held;
    return Evaluate(node, scope, context);
  }
  if ((node.Op == ExprOp::Member || node.Op == ExprOp::Index) && node.A && IsDotStore(node)) {
    Value object = AssignedThrough(*node.A, scope, context);
    if (node.Op == ExprOp::Index) {
      return GetIndex(object, Evaluate(*node.B, scope, context), node, context);
    }
    if (object.IsNull()) {
      if (node.NullSafe) return Value();
      throw NullFieldError(node, context);
    }
    return GetMember(object, node, context);
  }
  // A variable at its hint, or a member of a map or record one holds, read in place.
  return EvaluateDirect(node, scope, context);
}

void Interpreter::AssignValue(const ExprPlan& target, Value value, Scope& scope,
                              const EvalContext& context, bool declare) {
  if (target.Op == ExprOp::Variable || target.Op == ExprOp::Identifier) {
    // A plain variable (no constant, no declared type) takes the value as it is.
    if (!declare && target.Op == ExprOp::Variable && !threaded_.load(std::memory_order_relaxed)) {
      if (Value* slot = scope.PlainSlotHinted(target.Name, target.SlotHint)) {
        *slot = std::move(value);
        return;
      }
    }
    try {
      if (declare) {
        scope.Declare(target.Name, std::move(value));
      } else {
        // A method's field variable: the record's own store, converted and checked there.
        if (target.Op == ExprOp::Variable && !threaded_.load(std::memory_order_relaxed) &&
            scope.StoreBoundField(target.Name, target.SlotHint, value)) {
          return;
        }
        if (auto type = scope.DeclaredType(target.Name)) {
          // A value the type takes by the value rules alone needs no label for an error.
          if (Value plain; ConvertsPlainly(value, *type, context.From, plain)) {
            value = std::move(plain);
          } else {
            value = ConvertTo(value, *type, u"$" + target.Text, scope, context.From);
          }
        }
        scope.Assign(target.Name, std::move(value));
      }
    } catch (WendrilException& error) {
      if (context.From) Located(error, *context.From, target.Offset);
      throw;
    }
    return;
  }
  // The innermost variable of the target's chain must not be a constant.
  const ExprPlan* root = &target;
  while (root->Op == ExprOp::Member || root->Op == ExprOp::Index) root = root->A;
  if (root->Op == ExprOp::Variable && scope.IsConstHinted(root->Name, root->SlotHint)) {
    throw Fail(target, context, u"$" + root->Text + u" is const, so it can't be changed.",
               u"Const");
  }
  // A bare-dot store (.done = true) stores into the loop item or this: only a chain rooted at
  // the implicit this is one.
  ScopeRef dot = root->Op == ExprOp::Identifier ? DotAssignmentScope(target, scope) : ScopeRef();
  Scope& at = dot ? *dot : scope;
  if (target.Op == ExprOp::Member) {
    StoreThrough(target, AssignedThrough(*target.A, at, context), nullptr, std::move(value), at,
                 context);
    return;
  }
  if (target.Op == ExprOp::Index) {
    Value object = AssignedThrough(*target.A, at, context);
    Value index = Evaluate(*target.B, at, context);
    StoreThrough(target, object, &index, std::move(value), at, context);
    return;
  }
  throw Fail(target, context, u"Only a variable, a map field or a list item can be assigned to.",
             u"Syntax");
}

namespace {

// The steps the general store counts evaluating `node` again, when that reads only a variable,
// or an item or member of a plain map a variable holds, and so gives the same value; -1 when it
// might run anything else.
int RereadSteps(const ExprPlan& node, const Scope& scope) {
  if (node.Op == ExprOp::Variable) return 1;
  const bool index = node.Op == ExprOp::Index && node.B &&
                     (node.B->Op == ExprOp::Variable || node.B->Op == ExprOp::Constant);
  if (!index && (node.Op != ExprOp::Member || node.NullSafe)) return -1;
  if (!node.A || node.A->Op != ExprOp::Variable) return -1;
  const Value* held = scope.PeekHinted(node.A->Name, node.A->SlotHint);
  if (!held || held->Kind() != ValueKind::Map) return -1;
  return index ? 3 : 2;
}

}  // namespace

Value* Interpreter::PlainItem(const Value& object, const Value& key) {
  if (threaded_.load(std::memory_order_relaxed)) return nullptr;
  // Null when the map or list became shared between threads: then `Set` takes its lock.
  if (object.Kind() == ValueKind::Map && key.IsText()) {
    return const_cast<MapObject*>(object.As<MapObject>())->FindItem(key);
  }
  // A whole index within a plain list, from either end, as the read and the store take it.
  std::int64_t at;
  if (object.Kind() != ValueKind::List || !key.IsNumber() ||
      !Values::WholeBelow53(key.AsNumber(), at)) {
    return nullptr;
  }
  auto* list = const_cast<ListObject*>(object.As<ListObject>());
  if (at < 0) at += static_cast<std::int64_t>(list->Count());
  return at >= 0 ? list->FindItem(static_cast<std::size_t>(at)) : nullptr;
}

bool Interpreter::UpdateInPlace(const ExprPlan& node, Value* item, const Value& current,
                                const Value& value, const Value& holder, Scope& scope,
                                Value& combined) {
  if (!item || node.Text == u"?\?=") return false;
  const bool numbers = current.IsNumber() && value.IsNumber();
  if (!numbers && !ItemGrows(node, current, item, value, holder)) return false;
  const ExprPlan& target = *node.A;
  // The store's own checks: a constant variable at the chain's root fails there.
  const ExprPlan* root = target.A;
  while ((root->Op == ExprOp::Member || root->Op == ExprOp::Index) && root->A) root = root->A;
  if (root->Op != ExprOp::Variable || scope.IsConstHinted(root->Name, root->SlotHint)) {
    return false;
  }
  int steps = RereadSteps(*target.A, scope);
  if (target.Op == ExprOp::Index) {
    if (target.B->Op != ExprOp::Variable && target.B->Op != ExprOp::Constant) return false;
    steps += 1;
  }
  // Past a check due among the steps too, so that a value built in a long loop is not copied
  // each time one comes; only one that stops the run leaves it to the general store.
  if (steps <= 0 ||
      (numbers &&
       !PlainNumbers::Binary(node.Binary, current.AsNumber(), value.AsNumber(), combined)) ||
      !StepsPassing(steps)) {
    return false;
  }
  // ItemGrows held, so the growth can't fail.
  if (!numbers) AddInPlace(current, value, true, combined);
  *item = combined;
  return true;
}

bool Interpreter::StoreRecordField(Record& record, const ExprPlan& target, Value& value,
                                   const EvalContext& context) {
  const RecordType& type = record.Type();
  const RecordPlan& plan = type.CurrentPlan();
  const std::size_t at = plan.PlaceOfKey(target.NameText.Object(), target.ItemHint);
  if (at == plan.Count() || plan.IsComputed(at)) return false;
  if (!record.Watchers() && plan.PutAt(record, type, at, value)) return true;
  try {
    record.SetFieldAt(&Types(), at, value);
  } catch (WendrilException& error) {
    if (context.From) Located(error, *context.From, target.Offset);
    throw;
  }
  return true;
}

void Interpreter::StoreThrough(const ExprPlan& target, const Value& object_in,
                               const Value* index_in, Value value, Scope& scope,
                               const EvalContext& context) {
  if (!index_in) {
    // A plain map's field under the name's text hashed at load (maps made by literals share
    // it): the common store, set without a copy of the map's handle.
    if (object_in.Kind() == ValueKind::Map && target.NameText.IsText()) {
      object_in.As<MapObject>()->Set(target.NameText, std::move(value));
      return;
    }
    if (Record* record = AsRecord(object_in); record && !record->Type().HasPrivate() &&
                                              target.NameText.IsText() &&
                                              StoreRecordField(*record, target, value, context)) {
      return;
    }
    Value object = Values::Unwrap(object_in);
    if (!object.IsMap()) {
      throw Fail(target, context,
                 u"Only map fields can be set, but " + std::u16string(target.A->Source) + u" is " +
                     Values::Describe(object) + u".",
                 u"Type");
    }
    GuardPrivate(object, target.Text, false, scope, target, context);
    // A map's field is found by the name's text, hashed once at load, which maps made by
    // literals share.
    if (target.NameText.IsText() && object.Kind() == ValueKind::Map) {
      object.As<MapObject>()->Set(target.NameText, std::move(value));
      return;
    }
    SetNamed(object, target.Text, std::move(value), target, context);
    return;
  }
  Value object = Values::Unwrap(object_in);
  const Value& index = *index_in;
  if (object.IsMap()) {
    if (HasPrivateMembers(object))
      GuardPrivate(object, Values::ToStr(index), false, scope, target, context);
    SetKey(object, index, std::move(value), target, context);
    return;
  }
  if (object.Kind() == ValueKind::List || object.Kind() == ValueKind::TypedList) {
    // A list written as its variable keeps the variable's declared item type.
    const ExprPlan& written = *target.A;
    if (written.Op == ExprOp::Variable || written.Op == ExprOp::Identifier) {
      if (const std::optional<std::u16string> type = scope.DeclaredType(written.Name)) {
        if (const std::optional<std::u16string> item = Syntax::TypeText::ItemOf(
                Syntax::Trimming::Trim(Syntax::TypeText::WithoutOptional(*type)))) {
          try {
            value = ConvertTo(value, *item, u"An item of $" + written.Text, scope, context.From);
          } catch (WendrilException& error) {
            if (context.From) Located(error, *context.From, target.Offset);
            throw;
          }
        }
      }
    }
    auto* list = object.As<ListObject>();
    std::int64_t at = Values::ToInt(index, u"A list index");
    const auto count = static_cast<std::int64_t>(list->Count());
    if (at < 0) at += count;
    if (at == count) {
      list->Append(std::move(value));
      return;
    }
    if (at >= 0 && at < count) {
      list->Set(static_cast<std::size_t>(at), std::move(value));
      return;
    }
    throw Fail(target, context,
               u"Index " + Values::ToStr(index) + u" is outside the list (it has " +
                   Values::FormatNumber(static_cast<double>(count)) + u" items).",
               u"Index");
  }
  throw Fail(target, context,
             u"Only list items and map keys can be set, but " + std::u16string(target.A->Source) +
                 u" is " + Values::Describe(object) + u".",
             u"Type");
}

}  // namespace Wendril::Core
