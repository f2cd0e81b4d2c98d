#include "Wendril.Core/Runtime/Values/ListObject.h"

#include <mutex>
#include <new>

namespace Wendril::Core {

Ref<ListObject> ListObject::Make(Value* items, std::size_t count) {
  if (count == 0 || count > kMaxTailItems) {
    auto list = MakeRef<ListObject>();
    list->items_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) list->items_.push_back(std::move(items[i]));
    return list;
  }
  void* memory = ::operator new(sizeof(ListObject) + count * sizeof(Value));
  auto* tail = reinterpret_cast<Value*>(static_cast<char*>(memory) + sizeof(ListObject));
  auto* list = new (memory) ListObject(tail, count);
  // Takes the tail block: it is exactly big enough, so nothing here allocates or throws.
  list->items_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) list->items_.push_back(std::move(items[i]));
  return Ref<ListObject>(list);
}

std::size_t ListObject::Count() const noexcept {
  std::lock_guard guard(lock_);
  return items_.size();
}

bool ListObject::TryAt(std::size_t index, Value& item) const {
  std::lock_guard guard(lock_);
  if (index >= items_.size()) return false;
  item = items_[index];
  return true;
}

Value ListObject::At(std::size_t index) const {
  Value item;
  TryAt(index, item);
  return item;
}

bool ListObject::Set(std::size_t index, Value item) {
  Value old;
  {
    std::lock_guard guard(lock_);
    if (index >= items_.size()) return false;
    old = std::exchange(items_[index], std::move(item));
  }
  // `old` is released outside the lock: freeing it may free other lists.
  return true;
}

void ListObject::Append(Value item) {
  std::lock_guard guard(lock_);
  items_.push_back(std::move(item));
}

void ListObject::AppendAll(const std::vector<Value>& items) {
  std::lock_guard guard(lock_);
  items_.insert(items_.end(), items.begin(), items.end());
}

void ListObject::Insert(std::size_t index, Value item) {
  std::lock_guard guard(lock_);
  if (index > items_.size()) index = items_.size();
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
}

Value ListObject::RemoveAt(std::size_t index) {
  std::lock_guard guard(lock_);
  if (index >= items_.size()) return Value();
  Value item = std::move(items_[index]);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  return item;
}

void ListObject::Clear() {
  Items old;
  {
    std::lock_guard guard(lock_);
    old.swap(items_);
  }
}

void ListObject::Reserve(std::size_t count) {
  std::lock_guard guard(lock_);
  items_.reserve(count);
}

std::vector<Value> ListObject::Snapshot() const {
  std::lock_guard guard(lock_);
  return std::vector<Value>(items_.begin(), items_.end());
}

}  // namespace Wendril::Core
