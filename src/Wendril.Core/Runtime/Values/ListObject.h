// A list value: a growable, insertion-ordered vector of values that scripts
// may change. Once shared between threads (`IsShared`) it is guarded by its
// own lock so two threads cannot corrupt it (a race may give an answer from
// before or after the other change, nothing worse); until then it takes no
// lock and lends its items without copies. `TypedList` is a list declared
// with an item type.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/SpinLock.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Core/Runtime/Values/ValueVector.h"

namespace Wendril::Core {

class ListObject : public HeapObject {
 public:
  ListObject() noexcept : HeapObject(ValueKind::List) {}
  explicit ListObject(std::vector<Value> items) : HeapObject(ValueKind::List) {
    items_.AppendMoved(items.data(), items.size());
  }

  // One pick of ->combinations() or ->permutations(), which callbacks may spread over their
  // parameters.
  virtual bool IsPick() const noexcept { return false; }

  // A list of `items`, held in the same allocation as the list.
  static Ref<ListObject> Make(std::vector<Value> items = {}) {
    return Make(items.data(), items.size());
  }
  // As above, moving the `count` values at `items` in.
  static Ref<ListObject> Make(Value* items, std::size_t count);
  // A list of copies of the `count` values at `items`, in one allocation as Make's.
  static Ref<ListObject> MakeCopy(const Value* items, std::size_t count);
  // A list that takes `items`' block as its own, copying nothing.
  static Ref<ListObject> Make(ValueVector&& items) {
    auto list = MakeRef<ListObject>();
    list->items_.swap(items);
    return list;
  }

  // Lists made at a known size hold their items after the object, in raw memory sized for
  // them; the deleting destructor must free them as such (unsized).
  static void operator delete(void* p) noexcept { ::operator delete(p); }

  class Items;

  std::size_t Count() const noexcept { return IsShared() ? CountLocked() : items_.size(); }
  // The item at `index`, or false when out of range.
  bool TryAt(std::size_t index, Value& item) const {
    if (IsShared()) return TryAtLocked(index, item);
    if (index >= items_.size()) return false;
    item = items_[index];
    return true;
  }
  // The item at `index` without a copy, or null when out of range. While the list is unshared
  // the pointer is into the list, valid until the list next changes; a shared list's item is
  // copied into `scratch` under the lock (another thread may replace it at any time) and the
  // pointer is to `scratch`.
  const Value* Borrow(std::size_t index, Value& scratch) const {
    if (IsShared()) return TryAtLocked(index, scratch) ? &scratch : nullptr;
    return index < items_.size() ? &items_[index] : nullptr;
  }
  // The item at `index` in place, or null when out of range or the list is shared (the caller
  // then reads through `Borrow`). Valid until the list next changes.
  const Value* Lend(std::size_t index) const noexcept {
    return !IsShared() && index < items_.size() ? &items_[index] : nullptr;
  }
  // The item at `index` to change in place, or null when out of range or the list is shared
  // (the caller then stores through `Set`). Valid until the list next changes.
  Value* FindItem(std::size_t index) noexcept {
    return !IsShared() && index < items_.size() ? &items_[index] : nullptr;
  }
  // The item at `index`, or null when out of range.
  Value At(std::size_t index) const;
  // Replaces the item at `index`; false when out of range.
  bool Set(std::size_t index, Value item);
  void Append(Value item) {
    if (IsShared()) return AppendShared(std::move(item));
    items_.push_back(std::move(item));
  }
  void AppendAll(const std::vector<Value>& items);
  // Appends copies of the items of `list` (of this list itself too, as they were before).
  void AppendItemsOf(const ListObject& list);
  // Inserts before `index` (at the end when past it).
  void Insert(std::size_t index, Value item);
  // Removes and returns the item at `index`, or null when out of range.
  Value RemoveAt(std::size_t index);
  void Clear();
  void Reserve(std::size_t count);
  // A copy of the items, for walking while others may change the list.
  std::vector<Value> Snapshot() const;
  // The items for a walk that does not change the list: borrowed while it is unshared (nothing
  // copied), a snapshot once it is shared. The list must not change during the walk: a walk
  // whose steps may change it (a script's loop body) reads by index instead.
  Items Walk() const;

  void ListUnshared(std::vector<HeapObject*>& out) const override;
  std::size_t ListHeld(std::vector<HeapObject*>& out, std::size_t most) const override;
  void DropHeld() override { Clear(); }
  std::u16string_view ClassName() const override { return u"list"; }

 protected:
  ListObject(ValueKind kind, std::vector<Value> items) : HeapObject(kind) {
    items_.AppendMoved(items.data(), items.size());
  }

 private:
  // Only small lists share their block: for a big one a second allocation costs nothing to
  // speak of, and the whole stays under 1 KiB, where the C allocator keeps its cheap size
  // classes (a bigger request makes it sweep its lists of freed small blocks).
  static constexpr std::size_t kMaxTailItems = 48;
  ListObject(Value* tail, std::size_t capacity) noexcept
      : HeapObject(ValueKind::List), items_(tail, capacity) {}
  // A list of `count` items that `fill` appends, in one allocation when small.
  template <class Fill>
  static Ref<ListObject> Sized(std::size_t count, const Fill& fill);

  std::size_t CountLocked() const noexcept;
  bool TryAtLocked(std::size_t index, Value& item) const;
  void AppendShared(Value item);

  mutable SpinLock lock_;
  ValueVector items_;
};

// The items of a list for one walk (see `ListObject::Walk`): a range of values.
class ListObject::Items {
 public:
  const Value* begin() const noexcept { return begin_; }
  const Value* end() const noexcept { return end_; }
  std::size_t size() const noexcept { return static_cast<std::size_t>(end_ - begin_); }
  bool empty() const noexcept { return begin_ == end_; }
  const Value& operator[](std::size_t i) const noexcept { return begin_[i]; }
  // A moved vector keeps its block, so the range stays valid.
  Items(Items&&) noexcept = default;

 private:
  friend class ListObject;
  Items(const Value* begin, const Value* end) noexcept : begin_(begin), end_(end) {}
  explicit Items(std::vector<Value> copy) noexcept
      : copy_(std::move(copy)), begin_(copy_.data()), end_(copy_.data() + copy_.size()) {}

  std::vector<Value> copy_;
  const Value* begin_;
  const Value* end_;
};

inline ListObject::Items ListObject::Walk() const {
  if (IsShared()) return Items(Snapshot());
  return Items(items_.data(), items_.data() + items_.size());
}

// A list declared with an item type, such as list(of: string): the type text
// is kept so that conversions and empty copies know it.
class TypedList final : public ListObject {
 public:
  TypedList(std::u16string item_type, std::vector<Value> items = {})
      : ListObject(ValueKind::TypedList, std::move(items)), item_type_(std::move(item_type)) {}

  const std::u16string& ItemType() const noexcept { return item_type_; }

 private:
  const std::u16string item_type_;
};

}  // namespace Wendril::Core
