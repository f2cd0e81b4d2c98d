// A growable array in 16 bytes (a pointer and two 32-bit counts), for the entries of a map:
// millions of small maps each save the 24 bytes a vector and its allocator state would take.
// Its first block may be lent by the owner (`MapObject` made at a known size keeps its entries
// right after itself): such a block is never freed here, and moves with the items on `swap`.
// Other blocks come from `SmallBlocks`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "Wendril.Core/Runtime/Values/SmallBlocks.h"

namespace Wendril::Core {

template <class T>
class PackedArray {
 public:
  PackedArray() noexcept = default;
  // Starts on a lent block with room for `capacity` items.
  PackedArray(T* lent, std::size_t capacity) noexcept
      : items_(lent), capacity_(static_cast<std::uint32_t>(capacity) | kLent) {}
  // The same with the first `made` items already made in the block.
  PackedArray(T* lent, std::size_t capacity, std::size_t made) noexcept
      : items_(lent),
        size_(static_cast<std::uint32_t>(made)),
        capacity_(static_cast<std::uint32_t>(capacity) | kLent) {}
  PackedArray(const PackedArray&) = delete;
  PackedArray& operator=(const PackedArray&) = delete;
  ~PackedArray() {
    Destroy(items_, size_);
    Release();
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  std::size_t capacity() const noexcept { return capacity_ & ~kLent; }
  T* data() noexcept { return items_; }
  const T* data() const noexcept { return items_; }
  T* begin() noexcept { return items_; }
  T* end() noexcept { return items_ + size_; }
  const T* begin() const noexcept { return items_; }
  const T* end() const noexcept { return items_ + size_; }
  T& operator[](std::size_t i) noexcept { return items_[i]; }
  const T& operator[](std::size_t i) const noexcept { return items_[i]; }
  T& back() noexcept { return items_[size_ - 1]; }
  const T& back() const noexcept { return items_[size_ - 1]; }

  void push_back(T&& item) {
    if (size_ == capacity()) Grow(size_ < 2 ? 4 : std::size_t{size_} * 2);
    ::new (static_cast<void*>(items_ + size_)) T(std::move(item));
    ++size_;
  }
  // Adds the item `make()` returns at the end, made in its place there.
  template <class Make>
  void push_made(Make&& make) {
    if (size_ == capacity()) Grow(size_ < 2 ? 4 : std::size_t{size_} * 2);
    ::new (static_cast<void*>(items_ + size_)) T(make());
    ++size_;
  }
  // push_made for an item the array has room for (after reserve), without the test.
  template <class Make>
  void push_made_reserved(Make&& make) {
    ::new (static_cast<void*>(items_ + size_)) T(make());
    ++size_;
  }
  void reserve(std::size_t count) {
    if (count > capacity()) Grow(count);
  }
  void swap(PackedArray& other) noexcept {
    std::swap(items_, other.items_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  // The high bit of `capacity_`: the block is the owner's, not ours to free.
  static constexpr std::uint32_t kLent = std::uint32_t{1} << 31;

  static void Destroy(T* items, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) items[i].~T();
  }
  void Release() noexcept {
    if (items_ != nullptr && (capacity_ & kLent) == 0) {
      SmallBlocks::Free(items_, capacity() * sizeof(T));
    }
  }
  void Grow(std::size_t count) {
    if (count >= kLent) throw std::bad_alloc();
    T* const grown = static_cast<T*>(SmallBlocks::Allocate(count * sizeof(T)));
    for (std::size_t i = 0; i < size_; ++i) {
      ::new (static_cast<void*>(grown + i)) T(std::move(items_[i]));
      items_[i].~T();
    }
    Release();
    items_ = grown;
    capacity_ = static_cast<std::uint32_t>(count);
  }

  T* items_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
};

}  // namespace Wendril::Core
