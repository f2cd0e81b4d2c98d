/*
 * Links a refined type to the type it is made from and answers questions about that chain. The
 * constructor finds the parent once and takes over what the parent already knows about methods,
 * value rule and plain string rules, so those need no later walk; method lookup and type tests
 * follow the Parent links. Checking data, spotting neighbour use and reading arguments go through
 * process-wide hooks that other code installs, and until then the type does without them.
 */
#include "Wendril.Core/Runtime/Types/RefinedType.h"

#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

namespace {

std::atomic<RefinedType::CheckHook> check_hook{nullptr};
std::atomic<RefinedType::NeighboursHook> neighbours_hook{nullptr};
std::atomic<RefinedType::ArgumentReader> argument_reader{nullptr};

RefinedType* AsRefined(const Value& value) {
  HeapObject* object = value.Object();
  return object ? dynamic_cast<RefinedType*>(object) : nullptr;
}

}  // namespace

// Options written where the base is used come first, since they make a type of their own; next the
// declaration the reference already holds, and only then a lookup of the name in the scope. Null
// comes back for a missing base, a list, a built-in or a name that holds no refined type.
Ref<RefinedType> RefinedType::FindParent(const TypeRefPtr& base, const ITypeScope* scope,
                                         const ITypeModule* module) {
  if (!base || base->ListDepth > 0 || base->IsBuiltIn()) return nullptr;
  if (base->Options) return base->Refined(scope, module);
  if (RefinedType* declared = AsRefined(base->Declared)) return Ref<RefinedType>(declared);
  if (!scope) return nullptr;
  Value held;
  if (scope->TryGet(base->Name, held)) {
    if (RefinedType* found = AsRefined(held)) return Ref<RefinedType>(found);
  }
  return nullptr;
}

// FindParent reads the Base member, as the parameter has been moved from by then, so Base must
// stay declared before Parent in the class.
RefinedType::RefinedType(std::u16string name, TypeRefPtr base, const TypeRulesPtr& rules,
                         std::optional<std::u16string> description, const ITypeScope* scope,
                         const ITypeModule* module, Ref<MapObject> methods)
    : HeapObject(ValueKind::Object),
      Methods(std::move(methods)),
      TypeNameText(std::move(name)),
      Base(std::move(base)),
      Rules(rules ? rules : TypeRules::Empty()),
      Description(std::move(description)),
      Scope(scope),
      Module(module),
      Parent(FindParent(Base, scope, module)) {
  has_methods_ = (Methods && Methods->Count() > 0) || (Parent && Parent->HasMethods());
  // The nearest value rule wins. The pointer into the chain stays valid because Parent holds a
  // reference to the next type.
  value_owner_ = Rules->ValueRule ? this : (Parent ? Parent->ValueOwner() : nullptr);
  const bool plain = !has_methods_ && !value_owner_ && !Rules->Normalize &&
                     Rules->Validators.empty() && Base && !Base->Options && Base->ListDepth == 0 &&
                     !Base->Optional;
  // For A over string, A is its own root, and B made from A by plain rules gets A as well. Once C
  // adds a validator to B it has no root, and neither has a type made from C.
  if (plain) {
    if (Base->IsBuiltIn() && Base->Name == u"string") {
      static_text_root_ = this;
    } else if (RefinedType* declared = AsRefined(Base->Declared)) {
      static_text_root_ = declared->StaticTextRoot();
    }
  }
}

std::u16string RefinedType::Root() const { return Base ? Base->Root(Scope) : u"any"; }

// Compares identity, not names, so two types that share a name stay distinct; a type counts as
// being itself.
bool RefinedType::IsA(const RefinedType& other) const {
  for (const RefinedType* type = this; type; type = type->Parent.Get()) {
    if (type == &other) return true;
  }
  return false;
}

std::optional<std::pair<const RefinedType*, Value>> RefinedType::TryFindMethod(
    std::u16string_view name) const {
  for (const RefinedType* type = this; type; type = type->Parent.Get()) {
    Value function;
    if (type->Methods && type->Methods->TryGet(name, function)) {
      return std::make_pair(type, function);
    }
  }
  return std::nullopt;
}

// Looks one step down only: a type made from a factory type qualifies, the factory type itself
// doesn't by its own Factory. Factory is set after construction, so it is read on each call.
bool RefinedType::IsMadeByFactory() const { return Parent && Parent->Factory.has_value(); }

bool RefinedType::KeepsType() const {
  return has_methods_ || IsMadeByFactory() || value_owner_ != nullptr;
}

bool RefinedType::ReadsNeighbours() const {
  const std::int8_t known = neighbours_.load(std::memory_order_relaxed);
  // Relaxed order is enough because no other data depends on this flag and threads that race work
  // out the same answer.
  if (known) return known == 2;
  bool reads = false;
  // The answer is stored for good, so the hook has to be installed before the first call; without
  // it a type's own methods count as not reading neighbours.
  if (NeighboursHook hook = neighbours_hook.load(std::memory_order_acquire); hook && Methods) {
    for (const MapObject::Entry& entry : Methods->Snapshot()) reads = reads || hook(entry.Item);
  }
  if (!reads && Parent) reads = Parent->ReadsNeighbours();
  neighbours_.store(reads ? 2 : 1, std::memory_order_relaxed);
  return reads;
}

// The release store pairs with the acquire loads, so a thread that sees the hook also sees what
// was set up before it was installed.
void RefinedType::SetCheckHook(CheckHook hook) noexcept {
  check_hook.store(hook, std::memory_order_release);
}

void RefinedType::SetNeighboursHook(NeighboursHook hook) noexcept {
  neighbours_hook.store(hook, std::memory_order_release);
}

void RefinedType::SetArgumentReader(ArgumentReader reader) noexcept {
  argument_reader.store(reader, std::memory_order_release);
}

RefinedType::ArgumentReader RefinedType::GetArgumentReader() noexcept {
  return argument_reader.load(std::memory_order_acquire);
}

bool RefinedType::TryGetMember(std::u16string_view name, Value& result) {
  if (name == u"name") {
    result = Value::Text(TypeNameText);
    return true;
  }
  if (name == u"base") {
    result = Base ? Value::Text(Base->ToString()) : Value();
    return true;
  }
  if (name == u"description") {
    result = Description ? Value::Text(*Description) : Value();
    return true;
  }
  return false;
}

bool RefinedType::TryCallMethod(CallContext& context, std::u16string_view name, Value& result) {
  if (name == u"from") {
    throw WendrilException(
        Syntax::Wording::Prose(u"->from() is gone: call the type to make a value of it, " +
                               TypeNameText + u"($value)."),
        u"Retired");
  }
  if (name == u"check") {
    CheckHook hook = check_hook.load(std::memory_order_acquire);
    ArgumentReader reader = GetArgumentReader();
    // Without both hooks the method counts as not found. A call with no arguments checks null.
    if (!hook || !reader) return false;
    std::vector<Value> arguments = reader(context);
    result = hook(context, *this, arguments.empty() ? Value() : arguments.front());
    return true;
  }
  return false;
}

}  // namespace Wendril::Core
