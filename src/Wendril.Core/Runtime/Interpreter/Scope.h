// The variables of one block of a running script, with a link to the
// enclosing block. Names are interned (Names.h), so a lookup compares
// integers; the first few slots live inline, so a function call's scope costs
// one allocation. Until the interpreter spawns a thread no operation takes a
// lock; from then on each takes the scope's own lock. A scope that a spawned
// function reaches is shared (`IsShared`), and so is every value stored in it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Values/SpinLock.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class Scope;
class Record;
class IShapeEvaluator;
using ScopeRef = Ref<Scope>;

class Scope final : public HeapObject {
 public:
  // Four slots inline cover a call's parameters and a loop's names.
  static constexpr std::uint32_t kInlineSlots = 4;

  // `threaded` is the interpreter's spawned-thread flag; it outlives scopes.
  Scope(Scope* parent, const std::atomic<bool>* threaded) noexcept;
  ~Scope() override;
  static ScopeRef Child(Scope* parent);
  static ScopeRef Root(const std::atomic<bool>* threaded);

  Scope* Parent() const noexcept { return parent_.Get(); }
  // Whether its interpreter has spawned a thread. Inline by force: a call's lookups ask it, and
  // the evaluator's large files would otherwise call it.
  [[gnu::always_inline]] bool Threaded() const noexcept {
    return threaded_->load(std::memory_order_relaxed);
  }

  // Walks outward; the value of the nearest scope that holds the name.
  bool TryGet(NameId name, Value& value) const;
  // As TryGet, trying first the place a site found the name last (scopes up
  // in the high half, slot in the low half), and remembering the new place.
  // Any slot of any scope can be remembered, so a top-level variable read
  // from a function body or a loop costs a compare, not a scan.
  [[gnu::always_inline]] bool TryGetHinted(NameId name, std::atomic<std::uint32_t>& hint,
                                           Value& value) const {
    if (!Threaded()) {
      if (const Slot* slot = AtHint(name, hint.load(std::memory_order_relaxed))) {
        value = slot->Item;
        return true;
      }
    }
    return TryGetSlow(name, hint, value);
  }
  // The value a site's hint names, without a copy; null when the hint does
  // not hold or a thread was spawned (then a lookup takes the locks). Valid
  // until the scope next changes.
  [[gnu::always_inline]] const Value* PeekHinted(NameId name,
                                                 const std::atomic<std::uint32_t>& hint) const {
    if (Threaded()) return nullptr;
    const Slot* slot = AtHint(name, hint.load(std::memory_order_relaxed));
    return slot ? &slot->Item : nullptr;
  }
  // The nearest slot of a plain variable (not constant, no declared type),
  // found through and remembered in a site's hint, or null; single-threaded
  // callers only.
  Value* PlainSlotHinted(NameId name, std::atomic<std::uint32_t>& hint) {
    const Slot* slot = FindHinted(name, hint);
    if (!slot || slot->Const || slot->Typed) return nullptr;
    return const_cast<Value*>(&slot->Item);
  }
  // The nearest slot of the name, found through and remembered in a site's hint, or null;
  // `plain` says whether it holds a plain variable. Single-threaded callers only.
  [[gnu::always_inline]] Value* SlotHinted(NameId name, std::atomic<std::uint32_t>& hint,
                                           bool& plain) {
    const Slot* slot = FindHinted(name, hint);
    if (!slot) return nullptr;
    plain = !slot->Const && !slot->Typed;
    return const_cast<Value*>(&slot->Item);
  }
  // Whether no scope from here outward has the name's bit, so that none holds it: a local's
  // first store knows as much without a lookup. Single-threaded callers only.
  [[gnu::always_inline]] bool HeldNowhere(NameId name) const noexcept {
    for (const Scope* s = this; s; s = s->parent_.Get()) {
      if (s->MayHold(name)) return false;
    }
    return true;
  }
  // As IsConst, trying first the place a site's hint names.
  bool IsConstHinted(NameId name, const std::atomic<std::uint32_t>& hint) const {
    if (!Threaded()) {
      if (const Slot* slot = AtHint(name, hint.load(std::memory_order_relaxed))) {
        return slot->Const;
      }
    }
    return IsConst(name);
  }
  // The slot of the value in the nearest scope that holds it, or null. The
  // pointer is valid until that scope next declares a name; single-threaded
  // callers only.
  Value* FindSlot(NameId name);
  bool HasOwn(NameId name) const;
  // This scope's own slot of a name, or null; single-threaded callers only. A name whose bit
  // the scope lacks is answered here, without the search.
  Value* OwnSlot(NameId name) {
    if (!MayHold(name)) return nullptr;
    Slot* slot = Find(name);
    return slot ? &slot->Item : nullptr;
  }
  // The nearest slot of a plain variable (not constant, no declared type),
  // or null; single-threaded callers only.
  Value* PlainSlot(NameId name);

  // In this scope; "Const" error when the name is a constant here.
  void Declare(NameId name, Value value, bool constant = false,
               std::optional<std::u16string> declared_type = std::nullopt);
  // A new call's parameters: straight into empty slots without checks.
  [[gnu::always_inline]] void DeclareFresh(NameId name, const Value& value) {
    if (count_ < kInlineSlots) {
      Slot& slot = slots_[count_++];
      names_ |= NameBit(name);
      slot.Name = name;
      slot.Const = false;
      slot.Typed = false;
      slot.Field = false;
      slot.Item = value;
      return;
    }
    Add(name).Item = value;
  }
  [[gnu::always_inline]] void DeclareFresh(NameId name, Value&& value) {
    if (count_ < kInlineSlots) {
      Slot& slot = slots_[count_++];
      names_ |= NameBit(name);
      slot.Name = name;
      slot.Const = false;
      slot.Typed = false;
      slot.Field = false;
      slot.Item = std::move(value);
      return;
    }
    Add(name).Item = std::move(value);
  }
  // A field of a record bound into this scope (a method's receiver scope, FieldBindings):
  // the slot holds the field's value, kept current when the record changes, and assigning it
  // sets the record's field. The plain paths leave it, as they leave a typed variable.
  // `at`: the field's place in its type's plan, when the record holds it there (else kNoPlace).
  static constexpr std::uint8_t kNoPlace = 0xff;
  void DeclareField(NameId name, Value value, std::uint8_t at = kNoPlace);
  // The bound field's slot takes the record's new value; nothing when it holds no such field.
  void RefreshField(NameId name, const Value& value);
  // A store to a bound field found through a site's hint, made through its binding: true when
  // the name is one (stored, or the record's refusal raised), false for any other variable.
  // Single-threaded callers only.
  bool StoreBoundField(NameId name, std::atomic<std::uint32_t>& hint, const Value& value);
  // StoreBoundField for the slot SlotHinted found through the same hint just now (`item`),
  // without finding it again.
  bool StoreFoundField(NameId name, const std::atomic<std::uint32_t>& hint, Value& item,
                       const Value& value);
  // In the nearest scope that holds the name; "Const" or "Name" errors.
  void Assign(NameId name, Value value);
  bool IsConst(NameId name) const;
  // The declared type of the nearest scope holding the name.
  std::optional<std::u16string> DeclaredType(NameId name) const;
  // Visible names, nearest first, each once, without internal names.
  std::vector<std::u16string> VisibleNames() const;
  // This scope's own (name, value) pairs in declaration order.
  std::vector<std::pair<NameId, Value>> OwnVariables() const;
  // Drops every value and the enclosing scope, cutting reference cycles
  // through closures; only for an interpreter's teardown.
  void Clear();
  // For a scope kept to be filled again (a method's receiver scope): the number of its own
  // variables, the slot of the one at `i` when it has that name and is plain or a bound field
  // (else null), and the values of the first `n` let go with their names kept (a number and the
  // like left in place for the next fill to overwrite), its bindings released. Single-threaded
  // callers only.
  std::uint32_t OwnCount() const noexcept { return count_; }
  Value* OwnAt(std::uint32_t i, NameId name) noexcept {
    if (i >= count_) return nullptr;
    Slot& slot = i < kInlineSlots ? slots_[i] : extra_->Slots[i - kInlineSlots];
    return slot.Name == name && !slot.Const && (!slot.Typed || slot.Field) ? &slot.Item : nullptr;
  }
  // The slot at `i` < OwnCount() of such a scope, once OwnAt found it is the one wanted.
  Value& OwnItem(std::uint32_t i) noexcept {
    return (i < kInlineSlots ? slots_[i] : extra_->Slots[i - kInlineSlots]).Item;
  }
  void EmptyFirst(std::uint32_t n) noexcept;
  // For a scope kept to serve again as a new child of the same scope (a call's frame): when
  // nothing but its one owner holds it and no thread was spawned, drops its variables, leaving
  // it as `Child` makes it, and is true; otherwise false and unchanged.
  [[gnu::always_inline]] bool Recycle() noexcept {
    if (RefCount() != 1 || IsShared() || Threaded()) return false;
    // A frame that held only numbers and the like in its inline slots forgets them in place:
    // nothing there needs letting go, and the next declaration overwrites them.
    const std::uint32_t count = count_ < kInlineSlots ? count_ : kInlineSlots;
    bool held = extra_ != nullptr;
    for (std::uint32_t i = 0; i < count; ++i) held |= slots_[i].Item.IsHeap();
    if (held) [[unlikely]] {
      RecycleHeld();
    } else {
      count_ = 0;
      names_ = 0;
    }
    return true;
  }
  // For an emptied scope kept to serve again under another scope (`Interpreter::BriefScope`): makes
  // it as `Child(parent)` makes it, or lets go of its enclosing scope while it waits (null). Only
  // for a scope nothing else holds.
  void Reparent(Scope* parent) noexcept {
    parent_ = ScopeRef(parent);
    if (parent) threaded_ = parent->threaded_;
  }

  // Whether no value held here may hold others (`MayHoldValues`). A snapshot that holds only
  // such values and is never written again can be in a reference cycle only through its
  // enclosing scope.
  bool HoldsLeavesOnly() const noexcept;
  // Whether the scope is on its interpreter's list of captured scopes, which holds each scope
  // once (`Interpreter::KeepCaptured`); read and set under that list's lock.
  bool OnCapturedList() const noexcept { return on_captured_list_; }
  void SetOnCapturedList(bool on) noexcept { on_captured_list_ = on; }

  // The enclosing scope and the values that may hold others, for the cycle collector.
  std::size_t ListHeld(std::vector<HeapObject*>& out, std::size_t most) const override;
  void DropHeld() override { Clear(); }

  std::u16string_view ClassName() const override { return u"scope"; }
  // The enclosing scope and the values held here.
  void ListUnshared(std::vector<HeapObject*>& out) const override;

  // A call makes a scope and drops it: freed scopes wait in a small
  // per-thread list for the next call instead of going back to the heap.
  static void* operator new(std::size_t size);
  static void operator delete(void* p) noexcept;

 private:
  struct Slot {
    // First, so that the item a caller was handed is its slot (StoreFoundField).
    Value Item;
    NameId Name = 0;
    bool Const = false;
    // Declared with a type: writes convert, so the plain paths leave it.
    bool Typed = false;
    // A bound record field (DeclareField); also Typed.
    bool Field = false;
    // A bound field's place in its type's plan, or kNoPlace.
    std::uint8_t At = kNoPlace;
  };
  bool StoreField(Slot& slot, NameId name, const std::atomic<std::uint32_t>& hint,
                  const Value& value);
  struct Extra {
    std::vector<Slot> Slots;
    std::vector<std::pair<NameId, std::u16string>> Types;
  };
  // Slots by position: the inline ones, then the extra ones; `i` < count_.
  [[gnu::always_inline]] const Slot& SlotAt(std::uint32_t i) const noexcept {
    return i < kInlineSlots ? slots_[i] : extra_->Slots[i - kInlineSlots];
  }
  // The slot a hint names when it still holds: that place has the name and
  // no nearer scope holds it. The own scope and the one above are checked
  // inline; single-threaded callers only.
  [[gnu::always_inline]] const Slot* AtHint(NameId name, std::uint32_t place) const noexcept {
    if (place < count_) {
      const Slot& slot = SlotAt(place);
      return slot.Name == name ? &slot : nullptr;
    }
    const std::uint32_t at = place - (1u << 16);
    const Scope* parent = parent_.Get();
    if (at < 0x10000u && parent && at < parent->count_) {
      const Slot& slot = parent->SlotAt(at);
      if (slot.Name != name || Holds(name)) return nullptr;
      return &slot;
    }
    return place >= (2u << 16) && place != 0xffffffffu ? AtFarHint(name, place) : nullptr;
  }
  [[gnu::always_inline]] bool Holds(NameId name) const noexcept {
    if (!MayHold(name)) return false;
    const std::uint32_t inline_count = count_ < kInlineSlots ? count_ : kInlineSlots;
    for (std::uint32_t i = 0; i < inline_count; ++i) {
      if (slots_[i].Name == name) return true;
    }
    return extra_ && Find(name);
  }
  const Slot* AtFarHint(NameId name, std::uint32_t place) const noexcept;
  // The slot a site's hint names, else the nearest one, found by a walk that remembers it. A name
  // whose bit no scope has (a local's first store) is known to be held nowhere without the walk.
  [[gnu::always_inline]] const Slot* FindHinted(NameId name,
                                                std::atomic<std::uint32_t>& hint) const noexcept {
    if (const Slot* slot = AtHint(name, hint.load(std::memory_order_relaxed))) return slot;
    return HeldNowhere(name) ? nullptr : FindRemembered(name, hint);
  }
  void RecycleHeld() noexcept;
  // A full walk that remembers where it found the name; single-threaded.
  const Slot* FindRemembered(NameId name, std::atomic<std::uint32_t>& hint) const noexcept;
  bool TryGetSlow(NameId name, std::atomic<std::uint32_t>& hint, Value& value) const;
  Slot* Find(NameId name) noexcept;
  const Slot* Find(NameId name) const noexcept;
  Slot& Add(NameId name);
  static std::uint32_t NameBit(NameId name) noexcept { return std::uint32_t{1} << (name & 31); }
  bool MayHold(NameId name) const noexcept { return (names_ & NameBit(name)) != 0; }
  const std::u16string* TypeOf(NameId name) const;
  void Unbind() noexcept;
  friend class FieldBindings;

  ScopeRef parent_;
  const std::atomic<bool>* threaded_;
  std::uint32_t count_ = 0;
  // A bit for each name held here (`NameBit`): a walk passes a scope without the name's bit
  // without comparing its slots.
  std::uint32_t names_ = 0;
  Slot slots_[kInlineSlots];
  std::unique_ptr<Extra> extra_;
  mutable SpinLock lock_;
  bool on_captured_list_ = false;
  // The record this scope's fields are bound to (FieldBindings): the one that converts their
  // stores, and the next scope bound to the same record.
  struct Binding {
    std::atomic<Record*> Of{nullptr};
    IShapeEvaluator* Evaluator = nullptr;
    Scope* Next = nullptr;
  };
  Binding binding_;
};

// Takes a scope's lock only once the interpreter has spawned a thread.
class ScopeGuard {
 public:
  ScopeGuard(SpinLock& lock, bool threaded) noexcept : lock_(threaded ? &lock : nullptr) {
    if (lock_) lock_->lock();
  }
  ~ScopeGuard() {
    if (lock_) lock_->unlock();
  }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

 private:
  SpinLock* lock_;
};

}  // namespace Wendril::Core
