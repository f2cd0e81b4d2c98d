// A list value: a growable, insertion-ordered vector of values that scripts
// may change, guarded by its own lock so two threads cannot corrupt it (a
// race may give an answer from before or after the other change, nothing
// worse). `TypedList` is a list declared with an item type.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Values/SpinLock.h"
#include "Wendril.Core/Runtime/Values/TailAllocator.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class ListObject : public HeapObject {
 public:
  ListObject() noexcept : HeapObject(ValueKind::List) {}
  explicit ListObject(std::vector<Value> items)
      : HeapObject(ValueKind::List),
        items_(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end())) {}

  // A list of `items`, held in the same allocation as the list.
  static Ref<ListObject> Make(std::vector<Value> items = {}) {
    return Make(items.data(), items.size());
  }
  // As above, moving the `count` values at `items` in.
  static Ref<ListObject> Make(Value* items, std::size_t count);

  // Lists made at a known size hold their items after the object, in raw memory sized for
  // them; the deleting destructor must free them as such (unsized).
  static void operator delete(void* p) noexcept { ::operator delete(p); }

  std::size_t Count() const noexcept;
  // The item at `index`, or false when out of range.
  bool TryAt(std::size_t index, Value& item) const;
  // The item at `index`, or null when out of range.
  Value At(std::size_t index) const;
  // Replaces the item at `index`; false when out of range.
  bool Set(std::size_t index, Value item);
  void Append(Value item);
  void AppendAll(const std::vector<Value>& items);
  // Inserts before `index` (at the end when past it).
  void Insert(std::size_t index, Value item);
  // Removes and returns the item at `index`, or null when out of range.
  Value RemoveAt(std::size_t index);
  void Clear();
  void Reserve(std::size_t count);
  // A copy of the items, for walking while others may change the list.
  std::vector<Value> Snapshot() const;

  std::u16string_view ClassName() const override { return u"list"; }

 protected:
  ListObject(ValueKind kind, std::vector<Value> items)
      : HeapObject(kind),
        items_(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end())) {}

 private:
  using Items = std::vector<Value, TailAllocator<Value>>;
  // Only small lists share their block: for a big one a second allocation costs nothing to
  // speak of, and the whole stays under 1 KiB, where the C allocator keeps its cheap size
  // classes (a bigger request makes it sweep its lists of freed small blocks).
  static constexpr std::size_t kMaxTailItems = 48;
  ListObject(Value* tail, std::size_t capacity) noexcept
      : HeapObject(ValueKind::List), items_(TailAllocator<Value>(tail, capacity)) {}

  mutable SpinLock lock_;
  Items items_;
};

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
