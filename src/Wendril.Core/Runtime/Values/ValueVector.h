// The item store of a list: a growable array of values that moves its values by their bits
// when it grows (a `Value` holds no pointer into itself, so its bits are all of it), where a
// standard vector moves and destroys them one by one. Its first block may be raw memory right
// after the list object, in the same allocation (`ListObject::Make` at a known size); growth
// past it goes to the C heap, where a big block grows in place or by remapping its pages.
#pragma once

#include <cstddef>
#include <utility>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class ValueVector {
 public:
  ValueVector() noexcept = default;
  // Takes the `capacity` values of raw memory at `tail` as its first block.
  ValueVector(Value* tail, std::size_t capacity) noexcept
      : data_(tail), capacity_(capacity), tail_(tail) {}
  ~ValueVector() { Release(); }
  ValueVector(const ValueVector&) = delete;
  ValueVector& operator=(const ValueVector&) = delete;

  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }
  Value* data() noexcept { return data_; }
  const Value* data() const noexcept { return data_; }
  Value* begin() noexcept { return data_; }
  Value* end() noexcept { return data_ + size_; }
  const Value* begin() const noexcept { return data_; }
  const Value* end() const noexcept { return data_ + size_; }
  Value& operator[](std::size_t i) noexcept { return data_[i]; }
  const Value& operator[](std::size_t i) const noexcept { return data_[i]; }

  void push_back(Value&& item) {
    if (size_ == capacity_) [[unlikely]]
      Grow(size_ + 1);
    new (data_ + size_) Value(std::move(item));
    ++size_;
  }
  void push_back(const Value& item) {
    if (size_ == capacity_) [[unlikely]]
      Grow(size_ + 1);
    new (data_ + size_) Value(item);
    ++size_;
  }
  // Nulls added at the end, or the values past `count` ended.
  void resize(std::size_t count);
  void reserve(std::size_t count) {
    if (count > capacity_) Reallocate(count);
  }
  // Appends copies of the `count` values at `from`.
  void AppendCopies(const Value* from, std::size_t count);
  // Appends the `count` values at `from` by their bits; each of them is null afterwards.
  void AppendMoved(Value* from, std::size_t count);
  // Inserts before `index` (at most the size).
  void Insert(std::size_t index, Value item);
  // Removes the value at `index` (below the size) and gives it back.
  Value Remove(std::size_t index);
  // Exchanges the two stores' contents, first blocks too: a store given a list's block must
  // end before that list does (as a list's items taken out to be freed outside its lock).
  void swap(ValueVector& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(tail_, other.tail_);
  }

 private:
  // Room for at least `needed` values, doubling as a standard vector does.
  void Grow(std::size_t needed);
  void Reallocate(std::size_t capacity);
  // Ends the values and frees the block unless it is the list's own (the store is left as it is:
  // only the destructor calls it).
  void Release() noexcept;

  Value* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  // The list's own block, which is never freed here.
  Value* tail_ = nullptr;
};

}  // namespace Wendril::Core
