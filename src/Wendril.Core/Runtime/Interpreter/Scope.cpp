/*
 * Holds the variables of one scope and resolves names outward through the parent links, where the
 * nearest scope holding a name decides. The first kInlineSlots variables live in the scope itself
 * and later ones in extra_, with count_ and names_ covering both. Lookups may remember a place as
 * a hint, which is checked again before it is used. Slots bound to a record's field send their
 * writes through FieldBindings, which can refresh the scopes bound to it. The teardown methods
 * detach values before freeing them, because a freed closure may lead back to the same scope.
 */
#include "Wendril.Core/Runtime/Interpreter/Scope.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "Wendril.Core/Runtime/Interpreter/FieldBindings.h"
#include "Wendril.Core/Runtime/Interpreter/FreeList.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Spelling.h"

namespace Wendril::Core {
namespace {

// A name with a space in it is internal: OwnVariables leaves it out, so it doesn't turn up in the
// "Did you mean" suggestions either.
bool IsInternal(const std::u16string& name) { return name.find(u' ') != std::u16string::npos; }

}  // namespace

namespace {

struct ScopeBlocks {
  static constexpr std::size_t kBlockSize = sizeof(Scope);
};
// Enough for deep recursion to reuse most of its scopes; the rest go to the heap as usual.
using ScopePool = FreeList<ScopeBlocks, 4096>;

}  // namespace

void* Scope::operator new(std::size_t size) { return ScopePool::Take(size); }

void Scope::operator delete(void* p) noexcept { ScopePool::Give(p); }

Scope::Scope(Scope* parent, const std::atomic<bool>* threaded) noexcept
    : HeapObject(ValueKind::Host), parent_(parent), threaded_(threaded) {}

Scope::~Scope() {
  if (binding_.Of.load(std::memory_order_relaxed)) Unbind();
}

void Scope::Unbind() noexcept { FieldBindings::Release(*this); }

// The parent must not be null, since its threaded flag is read here. The whole chain shares the
// root's flag, so one switch turns locking on for all its scopes.
ScopeRef Scope::Child(Scope* parent) { return MakeRef<Scope>(parent, parent->threaded_); }

ScopeRef Scope::Root(const std::atomic<bool>* threaded) {
  return MakeRef<Scope>(nullptr, threaded);
}

Scope::Slot* Scope::Find(NameId name) noexcept {
  // A cheap test that rules out scopes without the name; a pass proves nothing, so the slots are
  // still compared.
  if (!MayHold(name)) return nullptr;
  const std::uint32_t inline_count = std::min(count_, kInlineSlots);
  for (std::uint32_t i = 0; i < inline_count; ++i) {
    if (slots_[i].Name == name) return &slots_[i];
  }
  if (extra_) {
    for (Slot& slot : extra_->Slots) {
      if (slot.Name == name) return &slot;
    }
  }
  return nullptr;
}

const Scope::Slot* Scope::Find(NameId name) const noexcept {
  return const_cast<Scope*>(this)->Find(name);
}

// Doesn't look for an existing slot, so the caller must have tried Find first. Item is left as it
// was for the caller to fill. Growing the extra vector can move its slots, which ends the life of
// pointers taken to them earlier.
Scope::Slot& Scope::Add(NameId name) {
  Slot* slot;
  if (count_ < kInlineSlots) {
    slot = &slots_[count_];
  } else {
    if (!extra_) extra_ = std::make_unique<Extra>();
    slot = &extra_->Slots.emplace_back();
  }
  ++count_;
  names_ |= NameBit(name);
  slot->Name = name;
  slot->Const = false;
  slot->Typed = false;
  slot->Field = false;
  return *slot;
}

// Locks one scope at a time on the way up and copies the value out while its scope is still
// locked.
bool Scope::TryGet(NameId name, Value& value) const {
  for (const Scope* scope = this; scope; scope = scope->parent_.Get()) {
    ScopeGuard guard(scope->lock_, scope->Threaded());
    if (const Slot* slot = scope->Find(name)) {
      value = slot->Item;
      return true;
    }
  }
  return false;
}

const Scope::Slot* Scope::AtFarHint(NameId name, std::uint32_t place) const noexcept {
  // The high half counts scopes upward and the low half is the slot: 131075 is (2 << 16) | 3, so
  // slot 3 two scopes up.
  const std::uint32_t up = place >> 16, at = place & 0xffff;
  // One walk up: the hint is right only when no nearer scope holds the name.
  const Scope* scope = this;
  for (std::uint32_t i = 0; i < up; ++i) {
    if (scope->MayHold(name) && scope->Find(name)) return nullptr;
    scope = scope->parent_.Get();
    if (!scope) return nullptr;
  }
  // The place may be stale, because a scope can be refilled with other names. The count is checked
  // before the slot is read, and a null result sends the caller to a full search.
  if (at >= scope->count_ || scope->SlotAt(at).Name != name) return nullptr;
  return &scope->SlotAt(at);
}

const Scope::Slot* Scope::FindRemembered(NameId name,
                                         std::atomic<std::uint32_t>& hint) const noexcept {
  std::uint32_t level = 0;
  for (const Scope* s = this; s; s = s->parent_.Get(), ++level) {
    if (!s->MayHold(name)) continue;
    // The inline slots, then the extra ones: each a plain run of compares.
    const std::uint32_t inline_count = std::min(s->count_, kInlineSlots);
    const Slot* found = nullptr;
    std::uint32_t i = 0;
    for (; i < inline_count; ++i) {
      if (s->slots_[i].Name == name) {
        found = &s->slots_[i];
        break;
      }
    }
    if (!found && s->extra_) {
      const std::vector<Slot>& extra = s->extra_->Slots;
      for (std::size_t j = 0; j < extra.size(); ++j) {
        if (extra[j].Name == name) {
          found = &extra[j];
          // Extra slots are numbered on from the inline ones, the numbering SlotAt takes.
          i = kInlineSlots + static_cast<std::uint32_t>(j);
          break;
        }
      }
    }
    if (!found) continue;
    // A distance or index that doesn't fit its 16 bits is not stored, as it would spill into the
    // other half and name a wrong place.
    if (level < 0xffff && i < 0xffff) hint.store((level << 16) | i, std::memory_order_relaxed);
    return found;
  }
  return nullptr;
}

bool Scope::TryGetSlow(NameId name, std::atomic<std::uint32_t>& hint, Value& value) const {
  // With threads about, the locked walk is used and the hint stays untouched; FindRemembered takes
  // no locks.
  if (Threaded()) return TryGet(name, value);
  if (const Slot* slot = FindRemembered(name, hint)) {
    value = slot->Item;
    return true;
  }
  return false;
}

// Gives the live item without a lock. The pointer holds only until the scope is cleared or, for an
// extra slot, until another variable is added there.
Value* Scope::FindSlot(NameId name) {
  for (Scope* scope = this; scope; scope = scope->parent_.Get()) {
    if (Slot* slot = scope->Find(name)) return &slot->Item;
  }
  return nullptr;
}

Value* Scope::PlainSlot(NameId name) {
  for (Scope* scope = this; scope; scope = scope->parent_.Get()) {
    if (Slot* slot = scope->Find(name)) {
      // The nearest holder settles it: a const or typed slot gives null rather than a look further
      // out. Field slots are refused too, since DeclareField marks them typed, so no write through
      // this pointer can skip the record.
      if (slot->Const || slot->Typed) return nullptr;
      return &slot->Item;
    }
  }
  return nullptr;
}

bool Scope::HasOwn(NameId name) const {
  ScopeGuard guard(lock_, Threaded());
  return Find(name) != nullptr;
}

// Takes no lock itself; Declare and DeclaredType call it with the scope's lock held.
const std::u16string* Scope::TypeOf(NameId name) const {
  if (!extra_) return nullptr;
  for (const auto& [id, type] : extra_->Types) {
    if (id == name) return &type;
  }
  return nullptr;
}

void Scope::Declare(NameId name, Value value, bool constant,
                    std::optional<std::u16string> declared_type) {
  ScopeGuard guard(lock_, Threaded());
  Slot* slot = Find(name);
  // Only this scope is asked, so a const further out can be shadowed. A non-const variable
  // declared again reuses its slot and drops its old flags and type.
  if (slot && slot->Const) {
    throw WendrilException(u"$" + Names::Text(name) + u" is const and can't be declared again.",
                           u"Const");
  }
  if (!slot) slot = &Add(name);
  // A shared scope may hold only shared values, so the value is marked before other threads can
  // reach it through the slot.
  if (IsShared()) Values::MarkShared(value);
  slot->Item = std::move(value);
  slot->Const = constant;
  slot->Typed = declared_type.has_value();
  slot->Field = false;
  // Untyped variables with no earlier type skip this, so they don't allocate an Extra. Otherwise
  // the old entry goes first, which keeps at most one type per name.
  if (declared_type || TypeOf(name)) {
    if (!extra_) extra_ = std::make_unique<Extra>();
    auto& types = extra_->Types;
    types.erase(std::remove_if(types.begin(), types.end(),
                               [&](const auto& entry) { return entry.first == name; }),
                types.end());
    if (declared_type) types.emplace_back(name, std::move(*declared_type));
  }
}

void Scope::DeclareField(NameId name, Value value, std::uint8_t at) {
  Declare(name, std::move(value));
  ScopeGuard guard(lock_, Threaded());
  Slot* slot = Find(name);
  // Set after Declare, which resets these flags. No type text is recorded, so DeclaredType gives
  // nothing for a field.
  slot->Typed = true;
  slot->Field = true;
  slot->At = at;
}

// The one body of both field stores, inline in each.
[[gnu::always_inline]] inline bool Scope::StoreField(Slot& slot, NameId name,
                                                     const std::atomic<std::uint32_t>& hint,
                                                     const Value& value) {
  if (!slot.Field) return false;
  // The hint names the holding scope's distance (high half) and the slot (low half).
  Scope* holder = this;
  // Walks to the scope that holds the slot, because the binding belongs to that scope and not to
  // the one the store started from.
  for (std::uint32_t up = hint.load(std::memory_order_relaxed) >> 16; up > 0 && holder; --up) {
    holder = holder->parent_.Get();
  }
  if (!holder) return false;
  if (FieldBindings::StoreAlone(*holder, name, slot.At, slot.Item, value)) return true;
  // When Store reports false, the value goes straight into the holder's own slot.
  if (!FieldBindings::Store(*holder, name, slot.At, value)) holder->RefreshField(name, value);
  return true;
}

// Tries the remembered place first and searches only if that fails, which also renews the hint.
// False means that no slot was found or that it isn't a field, and nothing was written.
bool Scope::StoreBoundField(NameId name, std::atomic<std::uint32_t>& hint, const Value& value) {
  const Slot* slot = AtHint(name, hint.load(std::memory_order_relaxed));
  if (!slot) slot = FindRemembered(name, hint);
  return slot && StoreField(*const_cast<Slot*>(slot), name, hint, value);
}

bool Scope::StoreFoundField(NameId name, const std::atomic<std::uint32_t>& hint, Value& item,
                            const Value& value) {
  // The cast below turns a pointer to the item back into one to its slot, so Item must stay the
  // first member. The item passed in must therefore be one inside a Slot, not a loose Value.
  static_assert(std::is_standard_layout_v<Slot> && offsetof(Slot, Item) == 0,
                "a slot's item is the slot");
  return StoreField(*reinterpret_cast<Slot*>(&item), name, hint, value);
}

void Scope::RefreshField(NameId name, const Value& value) {
  ScopeGuard guard(lock_, Threaded());
  // Looked up again under the lock: if the name has since been declared as a plain variable, the
  // value is dropped.
  if (Slot* slot = Find(name); slot && slot->Field) {
    slot->Item = value;
    if (IsShared()) Values::MarkShared(slot->Item);
  }
}

void Scope::Assign(NameId name, Value value) {
  for (Scope* scope = this; scope; scope = scope->parent_.Get()) {
    {
      ScopeGuard guard(scope->lock_, scope->Threaded());
      Slot* slot = scope->Find(name);
      // Leaving the block here also releases this scope's lock before the parent's is taken.
      if (!slot) continue;
      if (slot->Const) {
        throw WendrilException(u"$" + Names::Text(name) + u" is const, so it can't be changed.",
                               u"Const");
      }
      if (!slot->Field) {
        if (scope->IsShared()) Values::MarkShared(value);
        slot->Item = std::move(value);
        return;
      }
    }
    // A bound field: the record converts and checks the value, then every scope bound to it,
    // this one too, reads the field's new value. Outside the lock, which the refresh takes.
    if (!FieldBindings::Store(*scope, name, kNoPlace, value)) scope->RefreshField(name, value);
    return;
  }
  const std::u16string& text = Names::Text(name);
  std::u16string message = u"$" + text +
                           u" is not defined, so it can't be set. Declare it first "
                           u"with <let name=\"" +
                           text + u"\" value=\"...\" />.";
  if (auto close = Syntax::Spelling::Closest(text, VisibleNames())) {
    message += u" Did you mean $" + *close + u"?";
  }
  throw WendrilException(std::move(message), u"Name");
}

// Answers for the nearest declaration: a plain variable that shadows a const gives false, as does
// an unknown name.
bool Scope::IsConst(NameId name) const {
  for (const Scope* scope = this; scope; scope = scope->parent_.Get()) {
    ScopeGuard guard(scope->lock_, scope->Threaded());
    if (const Slot* slot = scope->Find(name)) return slot->Const;
  }
  return false;
}

std::optional<std::u16string> Scope::DeclaredType(NameId name) const {
  for (const Scope* scope = this; scope; scope = scope->parent_.Get()) {
    ScopeGuard guard(scope->lock_, scope->Threaded());
    if (scope->Find(name)) {
      if (const std::u16string* type = scope->TypeOf(name)) return *type;
      // An untyped variable ends the search, so a type declared for the same name further out
      // isn't reported.
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::vector<std::pair<NameId, Value>> Scope::OwnVariables() const {
  ScopeGuard guard(lock_, Threaded());
  std::vector<std::pair<NameId, Value>> out;
  const std::uint32_t inline_count = std::min(count_, kInlineSlots);
  for (std::uint32_t i = 0; i < inline_count; ++i) {
    if (!IsInternal(Names::Text(slots_[i].Name))) out.emplace_back(slots_[i].Name, slots_[i].Item);
  }
  if (extra_) {
    for (const Slot& slot : extra_->Slots) {
      if (!IsInternal(Names::Text(slot.Name))) out.emplace_back(slot.Name, slot.Item);
    }
  }
  return out;
}

std::vector<std::u16string> Scope::VisibleNames() const {
  std::vector<std::u16string> names;
  std::vector<NameId> seen;
  for (const Scope* scope = this; scope; scope = scope->parent_.Get()) {
    for (const auto& [id, value] : scope->OwnVariables()) {
      // Scopes are visited from the inside out, so a shadowed name is listed once, at its nearest
      // place.
      if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
      seen.push_back(id);
      names.push_back(Names::Text(id));
    }
  }
  return names;
}

// Lists direct references only, and an object held by two slots appears twice.
void Scope::ListUnshared(std::vector<HeapObject*>& out) const {
  // Called while this scope is unshared, so no other thread changes it.
  if (parent_ && !parent_->IsShared()) out.push_back(parent_.Get());
  for (std::uint32_t i = 0; i < count_; ++i) {
    HeapObject* object = SlotAt(i).Item.Object();
    if (object && !object->IsShared()) out.push_back(object);
  }
}

// Looks at the variables alone; the parent link doesn't count.
bool Scope::HoldsLeavesOnly() const noexcept {
  for (std::uint32_t i = 0; i < count_; ++i) {
    if (MayHoldValues(SlotAt(i).Item.Kind())) return false;
  }
  return true;
}

std::size_t Scope::ListHeld(std::vector<HeapObject*>& out, std::size_t most) const {
  // The one extra is for the parent, counted even when there is none. With four variables and a
  // limit of 4, the cost is 5, so 5 comes back and nothing is listed; with three it is 4 and the
  // scope is listed. The result counts slots looked at, not objects added.
  if (count_ + 1 > most) return most + 1;
  if (parent_) out.push_back(parent_.Get());
  for (std::uint32_t i = 0; i < count_; ++i) {
    const Value& item = SlotAt(i).Item;
    if (MayHoldValues(item.Kind())) out.push_back(item.Object());
  }
  return count_ + 1;
}

// Frees the values of the first n slots but keeps names and count, so the scope can be filled
// again in the same layout. An n above count_ is cut down to it.
void Scope::EmptyFirst(std::uint32_t n) noexcept {
  if (binding_.Of.load(std::memory_order_relaxed)) Unbind();
  const std::uint32_t end = std::min(n, count_);
  // A number and the like is forgotten in place: the next fill overwrites it, and nothing
  // reads a kept scope before that.
  for (std::uint32_t i = 0; i < end && i < kInlineSlots; ++i) {
    // Moved out before it goes: freeing it may reach this scope again.
    if (slots_[i].Item.IsHeap()) const Value dropped = std::move(slots_[i].Item);
  }
  for (std::uint32_t i = kInlineSlots; i < end; ++i) {
    const Value dropped = std::move(extra_->Slots[i - kInlineSlots].Item);
  }
}

// Unlike EmptyFirst, this forgets the names as well, so the scope starts over with no variables.
// The parent link and the binding are left alone.
void Scope::RecycleHeld() noexcept {
  const std::uint32_t inline_count = std::min(count_, kInlineSlots);
  count_ = 0;
  names_ = 0;
  // Emptied before the values go: freeing one may reach this scope again.
  std::unique_ptr<Extra> extra = std::move(extra_);
  for (std::uint32_t i = 0; i < inline_count; ++i) {
    const Value dropped = std::move(slots_[i].Item);
  }
}

void Scope::Clear() {
  // Values are moved out first: freeing one may free closures that reach
  // this scope again. The link to the enclosing scope goes too: a closure
  // made in a loop's turn holds the turn, whose parent holds the closure.
  // The inline slots' values wait on the stack, the extra ones in their own
  // vector: a collection clears many scopes, so no clear asks for memory.
  Value dropped[kInlineSlots];
  std::vector<Slot> extra;
  // These locals outlive the guard's block, so the values and the parent are freed at the end of
  // the function, with the lock released and the scope already empty.
  ScopeRef parent;
  {
    ScopeGuard guard(lock_, Threaded());
    const std::uint32_t inline_count = std::min(count_, kInlineSlots);
    for (std::uint32_t i = 0; i < inline_count; ++i) dropped[i] = std::move(slots_[i].Item);
    if (extra_) extra.swap(extra_->Slots);
    count_ = 0;
    names_ = 0;
    parent = std::move(parent_);
  }
  // Done outside the lock and before the moved values are freed.
  if (binding_.Of.load(std::memory_order_relaxed)) Unbind();
}

}  // namespace Wendril::Core
