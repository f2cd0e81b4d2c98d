// A list value: a growable, insertion-ordered vector of values that scripts
// may change, guarded by its own lock so two threads cannot corrupt it (a
// race may give an answer from before or after the other change, nothing
// worse). `TypedList` is a list declared with an item type.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Values/SpinLock.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class ListObject : public HeapObject {
 public:
  ListObject() noexcept : HeapObject(ValueKind::List) {}
  explicit ListObject(std::vector<Value> items) noexcept
      : HeapObject(ValueKind::List), items_(std::move(items)) {}

  static Ref<ListObject> Make(std::vector<Value> items = {}) {
    return MakeRef<ListObject>(std::move(items));
  }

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
  ListObject(ValueKind kind, std::vector<Value> items) noexcept
      : HeapObject(kind), items_(std::move(items)) {}

 private:
  mutable SpinLock lock_;
  std::vector<Value> items_;
};

// A list declared with an item type, such as list(of: string): the type text
// is kept so that conversions and empty copies know it.
class TypedList final : public ListObject {
 public:
  TypedList(std::u16string item_type, std::vector<Value> items = {}) noexcept
      : ListObject(ValueKind::TypedList, std::move(items)), item_type_(std::move(item_type)) {}

  const std::u16string& ItemType() const noexcept { return item_type_; }

 private:
  const std::u16string item_type_;
};

}  // namespace Wendril::Core
