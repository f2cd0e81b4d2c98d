/*
 * Builds lists and carries out the reads and changes that are too long, or need the lock, to sit
 * inline. Once a list is shared, the inline count, indexed read and append branch to the locked
 * versions here; the other operations pass `IsShared()` to their guard on each call. A value
 * entering a shared list is marked shared before the lock is taken, so no thread can find it there
 * unmarked.
 */
#include "Wendril.Core/Runtime/Values/ListObject.h"

#include <mutex>
#include <new>

#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

namespace {

// What goes into a shared list is shared from then on: another thread may read it there.
void ShareIfIn(const HeapObject& list, const Value& item) {
  if (list.IsShared()) Values::MarkShared(item);
}

}  // namespace

// From 1 to 48 items sit in one block right behind the object; 0 or 49 and more take an ordinary
// list whose vector allocates for itself. `fill` must append no more than `count` values, since
// the tail has room for exactly that many.
template <class Fill>
Ref<ListObject> ListObject::Sized(std::size_t count, const Fill& fill) {
  if (count == 0 || count > kMaxTailItems) {
    auto list = MakeRef<ListObject>();
    fill(list->items_);
    return list;
  }
  void* memory = ::operator new(sizeof(ListObject) + count * sizeof(Value));
  auto* tail = reinterpret_cast<Value*>(static_cast<char*>(memory) + sizeof(ListObject));
  auto* list = new (memory) ListObject(tail, count);
  // Fills the tail block: it is exactly big enough, so nothing here allocates or throws.
  fill(list->items_);
  list->AdoptNew();
  return Ref<ListObject>::Adopt(list);
}

Ref<ListObject> ListObject::Make(Value* items, std::size_t count) {
  return Sized(count, [&](ValueVector& to) { to.AppendMoved(items, count); });
}

Ref<ListObject> ListObject::MakeCopy(const Value* items, std::size_t count) {
  return Sized(count, [&](ValueVector& to) { to.AppendCopies(items, count); });
}

std::size_t ListObject::CountLocked() const noexcept {
  std::lock_guard guard(lock_);
  return items_.size();
}

bool ListObject::TryAtLocked(std::size_t index, Value& item) const {
  std::lock_guard guard(lock_);
  if (index >= items_.size()) return false;
  item = items_[index];
  return true;
}

Value ListObject::At(std::size_t index) const {
  Value item;
  // The result can be ignored: out of range, `item` keeps its default null.
  TryAt(index, item);
  return item;
}

bool ListObject::Set(std::size_t index, Value item) {
  ShareIfIn(*this, item);
  Value old;
  {
    GuardIf guard(lock_, IsShared());
    if (index >= items_.size()) return false;
    old = std::exchange(items_[index], std::move(item));
  }
  // `old` is released outside the lock: freeing it may free other lists.
  return true;
}

void ListObject::AppendShared(Value item) {
  Values::MarkShared(item);
  std::lock_guard guard(lock_);
  items_.push_back(std::move(item));
}

void ListObject::AppendAll(const std::vector<Value>& items) {
  if (IsShared()) {
    for (const Value& item : items) Values::MarkShared(item);
  }
  GuardIf guard(lock_, IsShared());
  items_.AppendCopies(items.data(), items.size());
}

void ListObject::AppendItemsOf(const ListObject& list) {
  if (IsShared() || list.IsShared()) {
    // The snapshot's lock is released before the first `Append` takes one, so the two lists' locks
    // are never held together. Each item is appended under its own lock, so another thread's items
    // may land in between.
    for (Value& item : list.Snapshot()) Append(std::move(item));
    return;
  }
  // Counted before anything is added, so [1, 2] joined to itself copies two items and ends as [1,
  // 2, 1, 2].
  const std::size_t count = list.items_.size();
  items_.reserve(items_.size() + count);
  // Read after the reserve: a list joined to itself has its items in the new block by now.
  items_.AppendCopies(list.items_.data(), count);
}

void ListObject::Insert(std::size_t index, Value item) {
  ShareIfIn(*this, item);
  GuardIf guard(lock_, IsShared());
  if (index > items_.size()) index = items_.size();
  items_.Insert(index, std::move(item));
}

Value ListObject::RemoveAt(std::size_t index) {
  GuardIf guard(lock_, IsShared());
  if (index >= items_.size()) return Value();
  return items_.Remove(index);
}

void ListObject::Clear() {
  // Declared outside the guarded block, so the items are destroyed after the lock is released.
  ValueVector old;
  {
    GuardIf guard(lock_, IsShared());
    old.swap(items_);
  }
}

void ListObject::Reserve(std::size_t count) {
  GuardIf guard(lock_, IsShared());
  items_.reserve(count);
}

std::vector<Value> ListObject::Snapshot() const {
  GuardIf guard(lock_, IsShared());
  return std::vector<Value>(items_.begin(), items_.end());
}

void ListObject::ListUnshared(std::vector<HeapObject*>& out) const {
  for (const Value& item : items_) {
    HeapObject* object = item.Object();
    if (object && !object->IsShared()) out.push_back(object);
  }
}

// With `most` at 10, a list of 11 returns 11 and leaves `out` untouched. Otherwise the result
// counts all items, not just those added to `out`: five items of which two may hold values add two
// and return 5.
std::size_t ListObject::ListHeld(std::vector<HeapObject*>& out, std::size_t most) const {
  if (items_.size() > most) return most + 1;
  for (const Value& item : items_) {
    if (MayHoldValues(item.Kind())) out.push_back(item.Object());
  }
  return items_.size();
}

}  // namespace Wendril::Core
