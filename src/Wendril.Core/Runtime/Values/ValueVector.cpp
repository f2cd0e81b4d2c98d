#include "Wendril.Core/Runtime/Values/ValueVector.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Wendril::Core {
namespace {

// Up to this many a short inline loop beats the C library's copy, measured on lists made from
// a JSON reader's arrays of a few items.
constexpr std::size_t kMoveOneByOne = 16;

}  // namespace

void ValueVector::Grow(std::size_t needed) {
  Reallocate(std::max({needed, capacity_ * 2, std::size_t{4}}));
}

void ValueVector::Reallocate(std::size_t capacity) {
  if (capacity > SIZE_MAX / sizeof(Value)) throw std::bad_alloc();
  const std::size_t bytes = capacity * sizeof(Value);
  void* block;
  if (data_ == nullptr || data_ == tail_) {
    block = std::malloc(bytes);
    if (!block) throw std::bad_alloc();
    if (size_) std::memcpy(block, static_cast<const void*>(data_), size_ * sizeof(Value));
  } else {
    // The values' bits are the values: the C heap's realloc moves them, or keeps them where
    // they are when the block can grow there.
    block = std::realloc(static_cast<void*>(data_), bytes);
    if (!block) throw std::bad_alloc();
  }
  data_ = static_cast<Value*>(block);
  capacity_ = capacity;
}

void ValueVector::Release() noexcept {
  // Walked by local pointers: a value's end may call out, and the members would be read again
  // after each call.
  for (Value *p = data_, *end = data_ + size_; p != end; ++p) p->~Value();
  if (data_ != tail_) std::free(static_cast<void*>(data_));
}

void ValueVector::resize(std::size_t count) {
  if (count < size_) {
    for (std::size_t i = count; i < size_; ++i) data_[i].~Value();
  } else {
    reserve(count);
    for (std::size_t i = size_; i < count; ++i) new (data_ + i) Value();
  }
  size_ = count;
}

void ValueVector::AppendCopies(const Value* from, std::size_t count) {
  reserve(size_ + count);
  for (std::size_t i = 0; i < count; ++i) new (data_ + size_ + i) Value(from[i]);
  size_ += count;
}

void ValueVector::AppendMoved(Value* from, std::size_t count) {
  reserve(size_ + count);
  // A few values move one by one: cheaper than a call to copy them and a second pass.
  if (count <= kMoveOneByOne) {
    for (std::size_t i = 0; i < count; ++i) new (data_ + size_ + i) Value(std::move(from[i]));
    size_ += count;
    return;
  }
  std::memcpy(static_cast<void*>(data_ + size_), static_cast<const void*>(from),
              count * sizeof(Value));
  // The sources gave their objects away: null without releasing anything.
  for (std::size_t i = 0; i < count; ++i) new (from + i) Value();
  size_ += count;
}

void ValueVector::Insert(std::size_t index, Value item) {
  if (size_ == capacity_) Grow(size_ + 1);
  Value* at = data_ + index;
  std::memmove(static_cast<void*>(at + 1), static_cast<const void*>(at),
               (size_ - index) * sizeof(Value));
  new (at) Value(std::move(item));
  ++size_;
}

Value ValueVector::Remove(std::size_t index) {
  Value* at = data_ + index;
  Value item = std::move(*at);
  at->~Value();
  std::memmove(static_cast<void*>(at), static_cast<const void*>(at + 1),
               (size_ - index - 1) * sizeof(Value));
  --size_;
  return item;
}

}  // namespace Wendril::Core
