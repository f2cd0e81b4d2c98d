#include "Wendril.Core/Runtime/Values/ListObject.h"

#include <mutex>

namespace Wendril::Core {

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
  std::vector<Value> old;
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
  return items_;
}

}  // namespace Wendril::Core
